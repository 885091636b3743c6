#include "session/output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/output_file.h"
#include "image/png_writer.h"
#include "image/printable_text.h"
#include "world/robot_world.h"

std::string openRunOutputs(const std::string& outDir, OutputFolder& folder, TrackFile& track,
                           CoverageFile& coverage) {
    const std::string problem = folder.open(outDir);
    if (!problem.empty()) return problem;
    std::FILE* trackFile = createTemporaryFile(folder.partPath("track.csv"));
    if (!trackFile)
        return printableName(folder.partPath("track.csv")) + ": " + std::strerror(errno);
    track.open(trackFile);
    std::FILE* coverageFile = createTemporaryFile(folder.partPath("coverage.csv"));
    if (!coverageFile) {
        const std::string why = std::strerror(errno);
        abandonRunOutputs(folder, track);
        return printableName(folder.partPath("coverage.csv")) + ": " + why;
    }
    coverage.open(coverageFile);
    return "";
}

void abandonRunOutputs(OutputFolder& folder, TrackFile& track) {
    track.close();
    unlink(folder.partPath("track.csv").c_str());
    unlink(folder.partPath("coverage.csv").c_str());
}

std::vector<std::string> writeRunOutputs(OutputFolder& folder, TrackFile& track,
                                         CoverageFile& coverage, const TrackLayer& layer,
                                         const RobotWorld& world, const RunSummary& summary) {
    const std::string trackProblem = track.close();
    const std::string coverageProblem = coverage.close(world, summary.steps);
    const std::string learntProblem = writePngFile(
        folder.partPath("learnt.png"), learntGreys(world).data(), world.width, world.height, 1);
    const std::string overlayProblem = writePngFile(
        folder.partPath("overlay.png"), layer.overlay(world).data(), world.width, world.height, 3);
    const std::string summaryProblem =
        writeTemporaryFile(folder.partPath("summary.json"), summaryJson(summary));
    return folder.publish({{"track.csv", trackProblem},
                           {"coverage.csv", coverageProblem},
                           {"learnt.png", learntProblem},
                           {"overlay.png", overlayProblem},
                           {"summary.json", summaryProblem}});
}
