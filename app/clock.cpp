/*
 * Each call folds a new GLUT reading into the shared count.
 */
#include "app/clock.h"

#include "app/gl_calls.h"

MillisecondClock elapsedClock;

long long elapsedMilliseconds() {
    return elapsedClock.update(glutGet(GLUT_ELAPSED_TIME));
}
