#pragma once

#include <string>
#include <vector>

#include "session/realism_options.h"

// A controller of a comparison, by the name its runs' folder and rows carry: a process a robot
// (the runner's --controller), or one program at the wheels of the whole team
// (--team-controller).
struct SweepMethod {
    std::string name;
    std::string command;
    bool team = false;
};

// What a sweep is asked to do, from its command line.
struct SweepOptions {
    long long runs = 8;           // runs on each map
    unsigned long long seed = 1;  // the first run's seed; the others follow it
    long long jobs = 0;           // runs at a time; 0: one per processor this process may use
    std::string seconds;          // handed to every run as written; empty: the runner's default
    std::string drivePath;        // empty: no drive file
    std::string controller;       // empty: no controller
    std::string teamController;   // empty: no program drives the whole team
    std::vector<SweepMethod> methods;  // --method: every one of them runs from every start
    std::string robots;                // each run's --robots, as written; empty: a robot alone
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

// The longest name of a method.
constexpr std::size_t MAX_METHOD_NAME = 64;

// Whether `c` may be in a folder the sweep names after a map or a method: a letter, a digit, '_'
// or '-'.
bool folderNameByte(char c);

// The runner's options that put a command at the wheels: a process a robot, or one program for
// the whole team.
constexpr const char* CONTROLLER_OPTION = "--controller";
constexpr const char* TEAM_CONTROLLER_OPTION = "--team-controller";

// The runner's option that puts `method`'s command at the wheels.
const char* wheelOption(const SweepMethod& method);

// The methods the sweep runs: the named ones, or else one without a name, at the wheel of which
// is --team-controller or --controller (no controller when both are empty).
std::vector<SweepMethod> sweepMethods(const SweepOptions& options);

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
