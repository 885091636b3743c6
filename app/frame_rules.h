#pragma once

// The frame loop's timing rules, kept apart from the window so that they can be checked alone.

#include <cstdint>

// Seconds on GLUT's elapsed-time clock for its millisecond count.
inline double clockSeconds(long long elapsedMs) {
    return double(elapsedMs) * 0.001;
}

// GLUT reports its elapsed milliseconds as an int, which wraps after 2^31 ms (about 24.8 days).
// The difference between two readings is still right modulo 2^32, so readings taken more often
// than once a wrap are added up into a count that keeps growing.
struct MillisecondClock {
    std::uint32_t lastReading = 0;
    long long milliseconds = 0;

    long long update(int reading) {
        milliseconds += std::uint32_t(std::uint32_t(reading) - lastReading);
        lastReading = std::uint32_t(reading);
        return milliseconds;
    }
};

// Width over height for the perspective; a window with no height or width counts as one pixel,
// so the aspect stays finite and positive.
double aspectRatio(int width, int height);

// Whether a frame starting at `frameStart` reports the frame rate: strictly more than 0.1 s
// after the start of the frame that made the last report.
bool reportDue(double lastReportTime, double frameStart);

// Catches the simulated clock up with `target` in fixed steps, calling `step` after each
// advance, unless `paused`, which instead pins the clock to the target. Once the clock is so far
// along that adding a step no longer changes it, the catch-up ends: every frame must end.
// Returns the number of steps run.
template <class StepFunction>
int catchUp(float& simTime, float simStep, double target, bool paused, StepFunction&& step) {
    int steps = 0;
    while (double(simTime) < target) {
        if (paused) break;
        const float advanced = simTime + simStep;
        if (advanced == simTime) break;
        simTime = advanced;
        step();
        ++steps;
    }
    if (paused) simTime = float(target);
    return steps;
}
