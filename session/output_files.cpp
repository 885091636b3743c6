#include "session/output_files.h"

#include "image/png_writer.h"
#include "image/printable_text.h"
#include "world/robot_world.h"

std::string openRunOutputs(const std::string& outDir, OutputFolder& folder, TrackFile& track) {
    std::string problem = folder.open(outDir);
    if (problem.empty()) {
        problem = track.open(folder.partPath("track.csv"));
        if (!problem.empty())
            problem = printableName(folder.partPath("track.csv")) + ": " + problem;
    }
    return problem;
}

std::vector<std::string> writeRunOutputs(OutputFolder& folder, TrackFile& track,
                                         const TrackLayer& layer, const RobotWorld& world,
                                         const RunSummary& summary) {
    const std::string trackProblem = track.close();
    const std::string learntProblem = writePngFile(
        folder.partPath("learnt.png"), learntGreys(world).data(), world.width, world.height, 1);
    const std::string overlayProblem = writePngFile(
        folder.partPath("overlay.png"), layer.overlay(world).data(), world.width, world.height, 3);
    const std::string summaryProblem =
        writeFile(folder.partPath("summary.json"), summaryJson(summary));
    return folder.publish({{"track.csv", trackProblem},
                           {"learnt.png", learntProblem},
                           {"overlay.png", overlayProblem},
                           {"summary.json", summaryProblem}});
}
