/*
 * Checks the rules that set how many simulation steps a frame runs, when a report is due and what
 * aspect ratio a window size gives. runCatchUp calls catchUp with a callback that only notes the
 * clock, so no world is built. Many cases sit on rounding edges, because the clock is a float
 * while targets are doubles.
 */
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/clock.h"
#include "world/robot_world.h"

namespace {

// Runs catchUp and records the clock as each step sees it.
struct CatchUpRun {
    int steps = 0;
    float finalTime = 0.0f;
    std::vector<float> timesSeenBySteps;
};

// simTime is a local copy that catchUp moves on in place. The callback holds it by reference, so
// it records the value current at each step, and finalTime is what catchUp left behind.
CatchUpRun runCatchUp(float simTime, double target, bool paused) {
    CatchUpRun run;
    run.steps = catchUp(simTime, STEP_SECONDS, target, paused, [&] {
        run.timesSeenBySteps.push_back(simTime);
        return true;
    });
    run.finalTime = simTime;
    return run;
}

struct CatchUpCase {
    const char* name;
    float simTime;
    double target;
    bool paused;
    int steps;
    double finalTime;  // expected simTime afterwards, to within `tolerance`
    double tolerance;
};

// The target of "one step exactly" is summed in float before it is widened, so the first step
// lands right on it; the double 2.01 lies just above that sum and would call for a second step.
// Paused rows expect the clock to take the target even backwards, from 2.0 to 1.5.
TEST(CatchUp, StepCountsAndFinalClock) {
    const CatchUpCase cases[] = {
        {"0.035 s behind", 1.0f, 1.035, false, 4, 1.04, 1e-6},
        {"0.035 s behind from zero", 0.0f, 0.035, false, 4, 0.04, 1e-6},
        {"one step exactly", 2.0f, double(2.0f + STEP_SECONDS), false, 1, 2.01, 1e-6},
        {"already ahead", 2.0f, 1.5, false, 0, 2.0, 0.0},
        {"target equal to the clock", 2.0f, 2.0, false, 0, 2.0, 0.0},
        {"paused while behind", 1.0f, 1.035, true, 0, double(float(1.035)), 0.0},
        {"paused while ahead", 2.0f, 1.5, true, 0, 1.5, 0.0},
        {"paused at an odd target", 0.0f, 0.123456789, true, 0, double(float(0.123456789)), 0.0},
    };
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CatchUpRun run = runCatchUp(c.simTime, c.target, c.paused);
        EXPECT_EQ(run.steps, c.steps);
        ASSERT_EQ(run.timesSeenBySteps.size(), std::size_t(c.steps));
        // Zero tolerance means exact equality: with no step run, the clock is either untouched or
        // the target rounded to float.
        if (c.tolerance == 0.0) {
            EXPECT_EQ(double(run.finalTime), c.finalTime);
        } else {
            EXPECT_NEAR(run.finalTime, c.finalTime, c.tolerance);
        }
        if (!c.paused) {
            // Never short of the target, and less than one step past it when steps ran.
            EXPECT_GE(double(run.finalTime), c.target);
            if (c.steps > 0) {
                EXPECT_LT(double(run.finalTime), c.target + STEP_SECONDS);
            }
        }
    }
}

TEST(CatchUp, EachStepSeesTheClockAlreadyAdvanced) {
    const CatchUpRun run = runCatchUp(1.0f, 1.035, false);
    ASSERT_EQ(run.timesSeenBySteps.size(), 4u);
    float expected = 1.0f;
    for (float seen : run.timesSeenBySteps) {
        // Added one step at a time in float, as the clock is, since 1.0f plus four steps at once
        // could round differently.
        expected = expected + STEP_SECONDS;
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(run.finalTime, expected);
    // The step before the last was still short of the target.
    EXPECT_LT(double(run.timesSeenBySteps[2]), 1.035);
    EXPECT_GE(double(run.timesSeenBySteps[3]), 1.035);
}

// From 2^18 on floats lie 1/32 apart, so adding 0.01 rounds back to the same value and catchUp has
// to stop short of its target. Just below, the spacing is 1/64 and its half, about 0.0078, is less
// than a step, so the sum rounds up.
TEST(CatchUp, EndsWhereAStepNoLongerMovesTheClock) {
    const float limit = 262144.0f;  // 2^18 s: half the float spacing there exceeds one step
    const float belowLimit = std::nextafter(limit, 0.0f);
    const double farAhead = 1.0e9;

    CatchUpRun run = runCatchUp(limit, farAhead, false);
    EXPECT_EQ(run.steps, 0);
    EXPECT_EQ(run.finalTime, limit);

    // Just below, one step rounds up to the limit and the next would change nothing.
    run = runCatchUp(belowLimit, farAhead, false);
    EXPECT_EQ(run.steps, 1);
    EXPECT_EQ(run.finalTime, limit);

    // Paused at the limit, the clock is still pinned to the target.
    run = runCatchUp(limit, farAhead, true);
    EXPECT_EQ(run.steps, 0);
    EXPECT_EQ(run.finalTime, float(farAhead));
}

// Here 0.01 rounds up to 1/64, about 0.0156, so 0.5 s on the clock takes 32 steps and not 50.
TEST(CatchUp, AtTwoToTheSeventeenEachStepAddsTheFloatSpacing) {
    const float start = 131072.0f;  // 2^17 s
    const float spacing = 1.0f / 64.0f;
    const CatchUpRun run = runCatchUp(start, double(start) + 0.5, false);
    EXPECT_EQ(run.steps, 32);
    EXPECT_EQ(double(run.finalTime), double(start) + 0.5);
    float previous = start;
    for (float seen : run.timesSeenBySteps) {
        EXPECT_EQ(double(seen) - double(previous), double(spacing));
        previous = seen;
    }
}

// A gap of exactly 0.1 is not yet due; the very next double above it is.
TEST(ReportDue, StrictlyMoreThanATenthAfterTheLastReport) {
    EXPECT_FALSE(reportDue(0.0, clockSeconds(0)));
    EXPECT_FALSE(reportDue(0.0, clockSeconds(100)));
    EXPECT_TRUE(reportDue(0.0, clockSeconds(101)));

    const double reported = clockSeconds(5000);
    EXPECT_FALSE(reportDue(reported, reported));
    EXPECT_FALSE(reportDue(reported, clockSeconds(5099)));
    EXPECT_FALSE(reportDue(reported, reported + 0.1));
    EXPECT_TRUE(reportDue(reported, std::nextafter(reported + 0.1, 1e9)));
    EXPECT_TRUE(reportDue(reported, clockSeconds(5101)));
}

TEST(AspectRatio, WindowSizes) {
    EXPECT_DOUBLE_EQ(aspectRatio(1000, 700), 1000.0 / 700.0);
    EXPECT_DOUBLE_EQ(aspectRatio(700, 1000), 0.7);
    // A missing dimension counts as one pixel.
    EXPECT_DOUBLE_EQ(aspectRatio(1000, 0), 1000.0);
    EXPECT_DOUBLE_EQ(aspectRatio(0, 700), 1.0 / 700.0);
    EXPECT_DOUBLE_EQ(aspectRatio(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(aspectRatio(-5, -3), 1.0);
    for (const auto& size : {std::pair{1000, 0}, std::pair{0, 700}, std::pair{0, 0}}) {
        const double aspect = aspectRatio(size.first, size.second);
        EXPECT_TRUE(std::isfinite(aspect));
        EXPECT_GT(aspect, 0.0);
    }
}

}  // namespace
