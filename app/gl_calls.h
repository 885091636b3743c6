#pragma once

// The GL and GLUT headers in the one order that compiles (GLEW's first, GLUT's after the GL
// ones), and the GL calls the frame makes beyond plain drawing.
#include "display/gl.h"

#include <GL/freeglut.h>

// Ends the program with "OpenGL error <code> at <label>" and status 1 if GL has an error pending:
// through glErrorEnding when it is set (it is handed that message and must not return), else at
// once.
void checkGLError(const char* label);
extern void (*glErrorEnding)(const char* message);

// The framebuffer-object and anisotropy features the frame uses, each through the entry point the
// context offers: the EXT one, else the core or ARB one. Without any, the call is skipped: binding
// 0 selects the window's framebuffer anyway, and mipmaps are not sampled with linear minification.
void bindWindowFramebuffer();
void generateTextureMipmaps();
// Whether GL_TEXTURE_MAX_ANISOTROPY_EXT may be set on this context.
bool anisotropySupported();
