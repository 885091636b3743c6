#pragma once

// The frame loop's rules for the view's aspect, the frame-rate report and the catch-up of the
// simulated clock, kept apart from the window so that they can be checked alone.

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
