#pragma once

// The blink of the obstacle map on the ground: absent for 1.25 s, then shown at one tenth of full
// brightness for 1.25 s, on GLUT's millisecond clock. Returns 0 or the float 0.1.
float blinkFactor(long long elapsedMs);
