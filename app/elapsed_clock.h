#pragma once

#include "app/millisecond_clock.h"

// The one clock of the frame loop and the texture blink: GLUT's elapsed milliseconds since its
// initialisation, unwrapped past 2^31 ms.
extern MillisecondClock elapsedClock;

long long elapsedMilliseconds();
