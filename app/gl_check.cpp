/*
 * Reading the error also clears it in GL; a pending one ends the program here, with no hook called
 * first.
 */
#include "app/gl_check.h"

#include <cstdio>
#include <cstdlib>

#include "display/gl.h"

void checkGLError(const char* label) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    std::fprintf(stderr, "OpenGL error %d at %s\n", int(code), label);
    std::exit(1);
}
