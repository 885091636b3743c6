#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/run_choices.h"

// What robotnav is asked to do beyond the interactive window, from its command line. Without any
// option it is the interactive program as ever: the keyboard drives, nothing is written. Of the
// run's choices, steps -1 runs until the window is closed, and an empty outDir writes nothing.
struct WindowOptions : RunChoices {
    // GLUT's own window-system options (-display :1, -geometry, -sync, ...) with their values,
    // handed on to glutInit as the command line gave them; they ask nothing of the run.
    std::vector<std::string> glutArguments;
    double speed = 1.0;  // simulated seconds per second of the wall clock
    bool showRays = false;
    // --follow, --follow-robot K: the index of the robot the camera keeps over, -1 for none.
    int followed = -1;
    bool help = false;
    bool version = false;
    // Words of a command line without options of the program's own that are not GLUT's either:
    // ignored, as the interactive program ignores them.
    std::vector<std::string> ignored;

    // Whether any option asks for more than the interactive window.
    bool any() const;
};

// Reads the command line. Returns an empty string, or what is wrong with it: a bad value of an
// option of the program's, or, with any of them, a word that is none of them nor GLUT's.
std::string parseWindowOptions(int argc, const char* const* argv, WindowOptions& options);

// The warning that names the words ignored (options.ignored), the first ten of them.
std::string ignoredWordsWarning(const std::vector<std::string>& words);

// The first line of --help, and what a bad command line is answered with.
constexpr const char* WINDOW_USAGE_LINE = "usage: robotnav [OPTION...]\n";

std::string windowUsage();
std::string windowVersion();
