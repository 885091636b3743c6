#pragma once

// The windowless runner, robotnav-headless: main.cpp reads the command line (run_options.h) and
// the map, runSteps below runs the steps with the keys of a drive file (drive_file.h) or of a
// program at the wheel (controller_process.h, the pipe and its protocol), and the run recorder
// (run_recorder.h) keeps the record and leaves the outputs, whole, in the output folder.

#include <string>
#include <vector>

#include "headless/run_options.h"
#include "session/exit_status.h"
#include "session/robot_keys.h"
#include "session/run_recorder.h"

struct RobotWorld;

// The course of a run, worked out from the command line before it: how many steps it goes, and
// the drive files' timelines.
struct RunCourse {
    long long steps = 0;
    RunDrives drives;
};

// How a run ended: after how many steps and how much wall time, and what ended it ("completed",
// or the fault or stop request).
struct RunEnd {
    long long steps = 0;
    double wallSeconds = 0.0;
    std::string ended;
};

// Runs the steps of `course` on `world`, with the keys of its drive files, its controllers or the
// team controller of `options`, each step kept by `recorder`, and fills `end`. In a team, a
// fault is said of the robot it came from ("robot 2: controller fault at step N: ..."). Returns the
// exit status the run earned: completed, a controller fault (end.ended says what and at which step)
// or interrupted (a stop request, heard between steps and in every wait for the controller).
int runSteps(RobotWorld& world, const RunOptions& options, const RunCourse& course,
             RunRecorder& recorder, RunEnd& end);
