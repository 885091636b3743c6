#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include "headless/drive_file.h"
#include "headless/headless_run.h"
#include "headless/run_options.h"
#include "headless/run_outputs.h"
#include "occupancy/occupancy_map.h"
#include "world/map_decoder.h"
#include "world/robot_world.h"

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "robotnav-headless: %s\n", why.c_str());
    return EXIT_BAD_INPUT;
}

extern "C" void onStopSignal(int) {
    requestStop();
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    const std::string usageProblem = parseRunOptions(argc, argv, options);
    if (!usageProblem.empty()) {
        std::fprintf(stderr, "robotnav-headless: %s\nTry 'robotnav-headless --help'.\n",
                     usageProblem.c_str());
        return EXIT_BAD_INPUT;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? runUsage() : runVersion()).c_str(), stdout);
        return EXIT_COMPLETED;
    }

    DriveTimeline timeline;
    RunPlan plan;
    plan.steps = options.steps;
    if (!options.drivePath.empty()) {
        const std::string problem = readDriveFile(options.drivePath, timeline);
        if (!problem.empty()) return refuse(problem);
        plan.timeline = &timeline;
        if (plan.steps < 0) plan.steps = timeline.endStep;
    }
    if (plan.steps < 0) plan.steps = DEFAULT_STEPS;

    OccupancyMap occupancy;
    DecodedMap decoded;
    if (options.occupancy) {
        std::string notice;
        const std::string problem =
            loadOccupancyMap(options.mapPath, UnknownCells::Blocked, occupancy, notice);
        if (!problem.empty()) return refuse("can't load occupancy map: " + problem);
        if (!notice.empty()) std::fprintf(stderr, "robotnav-headless: %s\n", notice.c_str());
        decoded.width = occupancy.width;
        decoded.height = occupancy.height;
    } else {
        const std::string problem = loadMapFile(options.mapPath.c_str(), decoded);
        if (!problem.empty()) return refuse("can't load map '" + options.mapPath + "': " + problem);
    }
    // A decoded map is adopted as it is; a converted one is copied once, then let go.
    RobotWorld world(options.occupancy
                         ? SensorImage(occupancy.rgb.data(), decoded.width, decoded.height)
                         : SensorImage(std::move(decoded)));
    occupancy.rgb = {};

    const std::string& out = options.outDir;
    std::string problem = makeFolder(out);
    TrackFile track;
    if (problem.empty()) problem = track.open(out + "/track.csv");
    if (!problem.empty()) return refuse("can't write the outputs: " + problem);

    // A controller that stops reading shows as a failed write, not as a signal that ends the run
    // with nothing written.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    TrackLayer layer(world.width, world.height, plan.steps);
    RunSummary summary;
    int status = runSteps(world, options, plan, track, layer, summary);

    // Every output is written whatever ended the run.
    std::string written = track.close();
    const auto also = [&](const std::string& next) {
        if (written.empty()) written = next;
    };
    also(writePng(out + "/learnt.png", learntGreys(world), world.width, world.height, 1));
    also(writePng(out + "/overlay.png", layer.overlay(world), world.width, world.height, 3));
    also(writeFile(out + "/summary.json", summaryJson(summary)));
    std::fputs(summaryText(summary, out).c_str(), stdout);
    if (status != EXIT_COMPLETED)
        std::fprintf(stderr, "robotnav-headless: %s\n", summary.ended.c_str());
    if (!written.empty()) {
        std::fprintf(stderr, "robotnav-headless: can't write the outputs: %s\n", written.c_str());
        if (status == EXIT_COMPLETED) status = EXIT_OUTPUT_FAILED;
    }
    return status;
}
