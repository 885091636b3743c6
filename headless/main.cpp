/*
 * Turns a command line into one finished run. Options, drive files and map are read first, then
 * the world gets its robots, starts and noise, and only after that does the recorder open its
 * outputs and runSteps drive. Bad input found on the way ends the program before a step is run.
 * The order matters: the starts are applied once the robot count is set, and the recorder is given
 * those starts and the course's length. With the recorder open, control goes straight through
 * runSteps and finish to the exit status.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "headless/headless_run.h"
#include "headless/run_options.h"
#include "image/map_decoder.h"
#include "image/printable_text.h"
#include "occupancy/occupancy_map.h"
#include "session/command_line.h"
#include "session/drive_file.h"
#include "session/run_recorder.h"
#include "session/standard_output.h"
#include "session/start_option.h"
#include "session/stop_request.h"
#include "world/map_view.h"
#include "world/robot_world.h"

namespace {

void say(const std::string& what) {
    std::fprintf(stderr, "robotnav-headless: %s\n", what.c_str());
}

int refuse(const std::string& why) {
    say(why);
    return EXIT_BAD_INPUT;
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    installStopHandlers("robotnav-headless");
    RunOptions options;
    const std::string usageProblem = parseRunOptions(argc, argv, options);
    if (!usageProblem.empty())
        return refuseCommandLine("robotnav-headless", usageProblem, RUN_USAGE_LINE);
    if (options.help || options.version) {
        std::fputs((options.help ? runUsage() : runVersion()).c_str(), stdout);
        return finishStandardOutput("robotnav-headless", EXIT_COMPLETED);
    }

    RunCourse course;
    course.steps = options.steps;
    const std::string driveProblem = readRunDrives(options, course.drives);
    if (!driveProblem.empty()) return refuse(driveProblem);
    // Without a length from the command line the count is still negative here. A timeline whose
    // endStep is 1200 then gives 1200 steps, and with no end to go by the default below applies. A
    // length that was given wins over both, and the drive files' warnings are then not told.
    if (course.steps < 0 && course.drives.endStep >= 0) {
        // To the end of the longest.
        course.steps = course.drives.endStep;
        for (const std::string& warning : course.drives.warnings) say("warning: " + warning);
    }
    if (course.steps < 0) course.steps = DEFAULT_RUN_STEPS;

    DecodedMap decoded;
    if (options.occupancy) {
        OccupancyMap occupancy;
        std::string notice;
        const std::string problem =
            loadOccupancyMap(options.mapPath, UnknownCells::Blocked, occupancy, notice);
        if (!problem.empty()) return refuse("can't load occupancy map: " + problem);
        if (!notice.empty()) say(notice);
        // Made the map images' RGB, which the world adopts, then let go.
        decoded = decodedMapOf(occupancy);
    } else {
        const std::string problem = loadMapFile(options.mapPath.c_str(), decoded);
        if (!problem.empty())
            return refuse("can't load map '" + printableName(options.mapPath) + "': " + problem);
    }
    if (decoded.width != decoded.height)
        say("the map is " + std::to_string(decoded.width) + " x " + std::to_string(decoded.height) +
            " pixels: it is stretched to the square world, " + std::to_string(int(WORLD_SIZE)) +
            " units on a side");
    RobotWorld world{SensorImage(std::move(decoded))};

    // Asked before setRobotCount, so that a team the world objects to ends the program before the
    // robot count is changed or a start applied.
    const std::string teamProblem = world.teamProblem(options.robots);
    if (!teamProblem.empty()) return refuse(teamProblem);
    world.setRobotCount(options.robots);
    std::vector<StartPose> starts;
    std::string startWarning;
    const std::string startRefusal =
        applyTeamStarts(world, options.starts, options.seed, starts, startWarning);
    // In the window's words, but for the start drawn, which goes to standard output here.
    if (!startRefusal.empty()) return refuse("can't start there: " + startRefusal);
    if (!startWarning.empty()) say("warning: the default start is blocked: " + startWarning);
    world.realism = worldRealism(options.realism, options.seed);
    const std::string drawn = drawnStartsText(options.starts, options.seed, starts);
    // Flushed at once because standard output is buffered in blocks when it is not a terminal: a
    // program reading it through a pipe might otherwise see the starts only after the run.
    if (!drawn.empty()) {
        std::printf("%s\n", drawn.c_str());
        std::fflush(stdout);
    }
    // Before the first step: the reachable cells are counted from where the robot starts.
    RunRecorder recorder({options.recordPath, options.drivePaths, options.outDir,
                          realismArguments(options.realism, options.seed)},
                         course.steps, options.robots);
    recorder.begin(world, starts, options.seed, options.realism);

    // From here on a signal ends the run with its outputs, not the program at once.
    beginRun();
    const std::string refusal = recorder.open();
    if (!refusal.empty()) return refuse(refusal);

    RunEnd end;
    int status = runSteps(world, options, course, recorder, end);
    // Every output is written whatever ended the run, and put in place only when whole.
    const std::vector<std::string> problems =
        recorder.finish(world, end.steps, end.wallSeconds, end.ended);
    if (status != EXIT_COMPLETED) say(end.ended);
    for (const std::string& problem : problems) say(problem);
    // Output trouble changes the status of a completed run only, from 0 to 1. A controller fault's
    // 3 or an interrupt's 130 stays, so the caller still learns what ended the run.
    if (!problems.empty() && status == EXIT_COMPLETED) status = EXIT_OUTPUT_FAILED;
    return finishStandardOutput("robotnav-headless", status);
}
