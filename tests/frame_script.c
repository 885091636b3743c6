/* Runs robotnav frame by frame from a script, so that a drive can be repeated exactly.
 * Preloaded (LD_PRELOAD) into the program, it stands in for GLUT's elapsed-time clock and wraps
 * the display callback: before each frame it holds the keys of the next simulation step through
 * the program's own keyboard callbacks, then moves the clock on to a millisecond at which the
 * frame's catch-up runs exactly that one step. ROBOTNAV_FRAME_SCRIPT names a file with one word
 * a line, the keys held at that step ("u", "j", "o", "l" in any combination, "-" for none). Once
 * every step has run, frameScriptDone is called (a debugger stops there to read the world) and
 * the program exits with status 0. */

#define _GNU_SOURCE
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*KeyCallback)(unsigned char, int, int);
typedef void (*DisplayCallback)(void);

static const char DRIVE_KEYS[] = "ujol";
/* The program's simulation step and its clock as the program keeps them. */
static const float SIM_STEP = 0.01f;

static DisplayCallback programDisplay;
static KeyCallback programKeyDown;
static KeyCallback programKeyUp;
static char* script;
static long scriptLength;
static long scriptAt;
static long stepsRun;
static int held[4];
static float simTime;
static int clockMs;

static void* real(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        fprintf(stderr, "frame_script: no %s to stand in for: %s\n", name, dlerror());
        abort();
    }
    return symbol;
}

static void readScript(void) {
    const char* path = getenv("ROBOTNAV_FRAME_SCRIPT");
    FILE* file = path ? fopen(path, "rb") : NULL;
    if (file == NULL) {
        fprintf(stderr, "frame_script: cannot read the script named by ROBOTNAV_FRAME_SCRIPT\n");
        abort();
    }
    fseek(file, 0, SEEK_END);
    scriptLength = ftell(file);
    fseek(file, 0, SEEK_SET);
    script = malloc((size_t)scriptLength + 1);
    if (script == NULL || fread(script, 1, (size_t)scriptLength, file) != (size_t)scriptLength)
        abort();
    script[scriptLength] = '\0';
    fclose(file);
}

/* A debugger's breakpoint: every step of the script has run. */
__attribute__((noinline)) void frameScriptDone(long steps) {
    __asm__ volatile("" ::"r"(steps));
}

static void holdKeys(const char* word, size_t length) {
    for (int k = 0; k < 4; ++k) {
        const int wanted = memchr(word, DRIVE_KEYS[k], length) != NULL;
        if (wanted && !held[k]) programKeyDown((unsigned char)DRIVE_KEYS[k], 0, 0);
        if (!wanted && held[k]) programKeyUp((unsigned char)DRIVE_KEYS[k], 0, 0);
        held[k] = wanted;
    }
}

/* The first millisecond at which the catch-up of the frame runs one step: the clock's seconds
 * above the simulated time, and not above it once the step is added. */
static void clockForOneStep(void) {
    const float next = simTime + SIM_STEP;
    int ms = (int)floor((double)simTime * 1000.0);
    while ((double)ms * 0.001 <= (double)simTime) ++ms;
    if (!((double)ms * 0.001 <= (double)next)) {
        fprintf(stderr, "frame_script: no millisecond runs exactly one step after %.9g\n",
                (double)simTime);
        abort();
    }
    simTime = next;
    clockMs = ms;
}

static void scriptedFrame(void) {
    if (script == NULL) readScript();
    while (scriptAt < scriptLength && (script[scriptAt] == '\n' || script[scriptAt] == ' '))
        ++scriptAt;
    if (scriptAt >= scriptLength) {
        frameScriptDone(stepsRun);
        exit(0);
    }
    const char* word = script + scriptAt;
    size_t length = strcspn(word, "\n");
    scriptAt += (long)length;
    holdKeys(word, length);
    clockForOneStep();
    ++stepsRun;
    programDisplay();
}

void glutDisplayFunc(DisplayCallback callback) {
    programDisplay = callback;
    ((void (*)(DisplayCallback))real("glutDisplayFunc"))(scriptedFrame);
}

void glutKeyboardFunc(KeyCallback callback) {
    programKeyDown = callback;
    ((void (*)(KeyCallback))real("glutKeyboardFunc"))(callback);
}

void glutKeyboardUpFunc(KeyCallback callback) {
    programKeyUp = callback;
    ((void (*)(KeyCallback))real("glutKeyboardUpFunc"))(callback);
}

int glutGet(GLenum query) {
    if (query == GLUT_ELAPSED_TIME) return clockMs;
    return ((int (*)(GLenum))real("glutGet"))(query);
}
