#pragma once

#include <cstdint>
#include <string>

#include "session/run_choices.h"

// What a run of the windowless runner is asked to do, from its command line: a run's choices
// (steps -1: the drive file's end, or DEFAULT_RUN_STEPS) and the map.
struct RunOptions : RunChoices {
    RunOptions() { outDir = "robotnav-out"; }

    std::string mapPath;
    bool occupancy = false;  // MAP is an occupancy map (dark = occupied) or its YAML file
    bool help = false;
    bool version = false;
};

// Reads the command line. Returns an empty string, or what is wrong with it.
std::string parseRunOptions(int argc, const char* const* argv, RunOptions& options);

// The first line of --help, and what a bad command line is answered with.
constexpr const char* RUN_USAGE_LINE = "usage: robotnav-headless [OPTION...] MAP\n";

// The text --help (or -h) prints.
std::string runUsage();

// The text --version prints.
std::string runVersion();
