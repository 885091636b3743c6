#pragma once

#include <gtest/gtest.h>

#include <string>

// Why no GL test can run here: no X display is named (DISPLAY unset or empty), which skips them
// rather than failing them. Empty where a display is named.
std::string missingDisplay();

// Opens, the first time it is asked for, the one GLUT window (64 x 64, double-buffered RGBA with
// depth) whose GL context a test program draws into, on the X display named by DISPLAY, and
// initialises GLEW. Returns what went wrong, or an empty string; later calls return the same.
// Skips the calling test, with the reason, where missingDisplay() gives one.
#define SKIP_WITHOUT_DISPLAY()                         \
    do {                                               \
        const std::string missing = missingDisplay();  \
        if (!missing.empty()) GTEST_SKIP() << missing; \
    } while (0)
// Death tests run in a fresh process of the program ("threadsafe" style), which opens its own.
const std::string& testWindowProblem();
