#pragma once

#include <string>
#include <vector>

#include "session/realism_options.h"

// What a sweep is asked to do, from its command line.
struct SweepOptions {
    long long runs = 8;           // runs on each map
    unsigned long long seed = 1;  // the first run's seed; the others follow it
    long long jobs = 0;           // runs at a time; 0: one per processor this process may use
    std::string seconds;          // handed to every run as written; empty: the runner's default
    std::string drivePath;        // empty: no drive file
    std::string controller;       // empty: no controller
    std::string robots;           // each run's --robots, as written; empty: a robot alone
    bool occupancy = false;
    // --range-noise, --odometry-noise, --slip and --walls: read as the runner reads them, and
    // handed to every run as written.
    RealismChoice realism;
    std::vector<std::string> realismWords;
    std::string outDir;
    std::vector<std::string> maps;
    bool list = false;       // print the runs' command lines instead of running them
    bool resume = false;     // run only the runs whose folders hold no whole, finished outputs
    std::string collectDir;  // non-empty: build the tables from the run folders in it
    bool help = false;
    bool version = false;
};

// Limits of the counts a command line may ask for.
constexpr long long MAX_RUNS = 100000;
constexpr long long MAX_JOBS = 1024;
constexpr unsigned long long MAX_SEED = 18446744073709551615ULL;  // the runner's seeds, 64 bits

// Reads the command line. Returns an empty string, or what is wrong with it.
std::string parseSweepOptions(int argc, const char* const* argv, SweepOptions& options);

// The first line of --help, and what a bad command line is answered with.
constexpr const char* SWEEP_USAGE_LINE =
    "usage: robotnav-sweep [OPTION...] --out DIR MAP...\n"
    "       robotnav-sweep --collect DIR\n";

// The text --help (or -h) prints.
std::string sweepUsage();
// The text --version prints.
std::string sweepVersion();
