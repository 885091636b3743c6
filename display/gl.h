#pragma once

// The GL headers, in the one order that compiles: GLEW's must come before any other GL header.
// Every file that calls GL includes this instead of the headers themselves.
#include <GL/glew.h>

#include <GL/glu.h>
