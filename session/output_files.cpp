/*
 * Carries a run's outputs from the first lock on the folder to the last rename, with one text per
 * output saying what went wrong. openRunOutputs locks the folder and creates the two CSV files
 * under temporary names; after it succeeds, the caller ends with either abandonRunOutputs or
 * writeRunOutputs. In the latter no failure stops the other writers: their problem texts all go to
 * OutputFolder::publish, which decides what reaches its final name.
 */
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
    std::FILE* trackFile = createTemporaryFile(folder.partPath(TRACK_OUTPUT));
    if (!trackFile)
        return printableName(folder.partPath(TRACK_OUTPUT)) + ": " + std::strerror(errno);
    track.open(trackFile);
    std::FILE* coverageFile = createTemporaryFile(folder.partPath(COVERAGE_OUTPUT));
    if (!coverageFile) {
        // Kept as text before the clean-up, whose close and unlink calls may overwrite errno.
        const std::string why = std::strerror(errno);
        abandonRunOutputs(folder, track);
        return printableName(folder.partPath(COVERAGE_OUTPUT)) + ": " + why;
    }
    coverage.open(coverageFile);
    return "";
}

void abandonRunOutputs(OutputFolder& folder, TrackFile& track) {
    track.close();
    unlink(folder.partPath(TRACK_OUTPUT).c_str());
    // Also reached when creating this file failed; unlink may then find nothing, and its result is
    // ignored.
    unlink(folder.partPath(COVERAGE_OUTPUT).c_str());
}

std::vector<std::string> writeRunOutputs(OutputFolder& folder, TrackFile& track,
                                         CoverageFile& coverage, const TrackLayer& layer,
                                         const RobotWorld& world, const RunSummary& summary) {
    const std::string trackProblem = track.close();
    const std::string coverageProblem = coverage.close(world, summary.steps);
    const std::string learntProblem = writePngFile(
        folder.partPath(LEARNT_OUTPUT), learntGreys(world).data(), world.width, world.height, 1);
    const std::string overlayProblem = writePngFile(
        folder.partPath(OVERLAY_OUTPUT), layer.overlay(world).data(), world.width, world.height, 3);
    const std::string summaryProblem =
        writeTemporaryFile(folder.partPath(SUMMARY_OUTPUT), summaryJson(summary));
    // The summary must stay last in this list: publish picks the output that vouches for the
    // others by position, not by name.
    return folder.publish({{TRACK_OUTPUT, trackProblem},
                           {COVERAGE_OUTPUT, coverageProblem},
                           {LEARNT_OUTPUT, learntProblem},
                           {OVERLAY_OUTPUT, overlayProblem},
                           {SUMMARY_OUTPUT, summaryProblem}});
}
