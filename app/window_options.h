#pragma once

#include <cstdint>
#include <string>

#include "session/start_option.h"

// What robotnav is asked to do beyond the interactive window, from its command line. Without any
// option it is the interactive program as ever: the keyboard drives, nothing is written.
struct WindowOptions {
    std::string drivePath;   // empty: no drive file
    std::string controller;  // empty: no controller
    std::string recordPath;  // empty: the keys are not recorded
    std::string outDir;      // empty: no outputs
    long long steps = -1;    // -1: until the window is closed
    long long exchangeEvery = 1;
    double answerTimeout = 5.0;
    double speed = 1.0;  // simulated seconds per second of the wall clock
    bool showRays = false;
    StartChoice start;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    bool help = false;
    bool version = false;

    // Whether any option asks for more than the interactive window.
    bool any() const;
};

// Reads the command line. Returns an empty string, or what is wrong with it.
std::string parseWindowOptions(int argc, const char* const* argv, WindowOptions& options);

// The first line of --help, and what a bad command line is answered with.
constexpr const char* WINDOW_USAGE_LINE = "usage: robotnav [OPTION...]\n";

std::string windowUsage();
std::string windowVersion();
