#pragma once

// GLUT's header after the GL ones, which GLEW requires to come first.
#include "display/gl.h"

#include <GL/freeglut.h>
