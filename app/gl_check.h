#pragma once

// Ends the program with "OpenGL error <code> at <label>" and status 1 if GL has an error pending.
void checkGLError(const char* label);
