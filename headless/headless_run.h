#pragma once

// The windowless runner, robotnav-headless: main.cpp reads the command line (run_options.h) and
// the map, runSteps below runs the steps with the keys of a drive file (drive_file.h) or of a
// program at the wheel (controller_process.h, the pipe and its protocol), and run_outputs.h and
// output_folder.h leave the pictures, track and summary, whole, in the output folder.

#include <string>
#include <vector>

#include "headless/run_options.h"
#include "session/coverage_file.h"
#include "session/drive_file.h"
#include "session/drive_record.h"
#include "session/exit_status.h"
#include "session/run_outputs.h"

struct RobotWorld;

// What the command line leaves to be worked out before a run: how many steps it goes, and the
// drive file's timeline, and the drive file the keys of its steps are recorded into.
struct RunPlan {
    long long steps = 0;
    std::vector<const DriveTimeline*> timelines;  // one a robot; empty: no drive file
    std::vector<std::string> controllers;         // one a robot; empty: no controller
    DriveRecord* record = nullptr;                // null: the keys are not recorded
};

// Runs the steps of `plan` on `world`, with the keys of its drive files, its controllers or the
// team controller of `options`, recording
// each into `track`, `layer` and `coverage`, and fills `summary` (all but the wall time's effects
// on the outputs; a team's summary.robots made beforehand with their starts). Returns the exit
// status the run earned: completed, a controller fault (summary.ended says what and at which step)
// or interrupted (a stop request, heard between steps and in every wait for the controller).
int runSteps(RobotWorld& world, const RunOptions& options, const RunPlan& plan, TrackFile& track,
             TrackLayer& layer, CoverageFile& coverage, RunSummary& summary);
