/*
 * A call both advances the shared count and returns it.
 */
#include "app/elapsed_clock.h"

#include "app/glut.h"

MillisecondClock elapsedClock;

long long elapsedMilliseconds() {
    return elapsedClock.update(glutGet(GLUT_ELAPSED_TIME));
}
