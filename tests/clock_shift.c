/* Moves GLUT's elapsed-time clock far along, so that a run of robotnav can be started as if it
 * had been running for days. Preloaded (LD_PRELOAD) into the program, it stands in for glutGet:
 * every GLUT_ELAPSED_TIME reading gets ROBOTNAV_CLOCK_SHIFT_MS milliseconds added; every other
 * query goes to GLUT unchanged. The sum is formed in 32-bit unsigned arithmetic and handed back
 * as an int, so it wraps past 2^31 ms into negative readings the way GLUT's own int count does
 * after 24.8 days. */

#define _GNU_SOURCE
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*GlutGet)(GLenum);

static GlutGet realGlutGet(void) {
    static GlutGet real = NULL;
    if (real == NULL) {
        real = (GlutGet)dlsym(RTLD_NEXT, "glutGet");
        if (real == NULL) {
            fprintf(stderr, "clock_shift: no glutGet to stand in for: %s\n", dlerror());
            abort();
        }
    }
    return real;
}

static uint32_t shiftMilliseconds(void) {
    static int known = 0;
    static uint32_t shift = 0;
    if (!known) {
        const char* text = getenv("ROBOTNAV_CLOCK_SHIFT_MS");
        /* Negative shifts are taken modulo 2^32, like the sum. */
        if (text != NULL) shift = (uint32_t)strtoll(text, NULL, 10);
        known = 1;
    }
    return shift;
}

int glutGet(GLenum query) {
    const int reading = realGlutGet()(query);
    if (query != GLUT_ELAPSED_TIME) return reading;
    return (int)((uint32_t)reading + shiftMilliseconds());
}
