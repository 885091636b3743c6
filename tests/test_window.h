#pragma once

#include <string>

// Opens, the first time it is asked for, the one GLUT window (64 x 64, double-buffered RGBA with
// depth) whose GL context a test program draws into, on the X display named by DISPLAY, and
// initialises GLEW. Returns what went wrong, or an empty string; later calls return the same.
// Death tests run in a fresh process of the program ("threadsafe" style), which opens its own.
const std::string& testWindowProblem();
