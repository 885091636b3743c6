// The frame loop after a long run, in a real GL context: GLUT's clock is moved days ahead and
// whole frames (displayFrame) are run there. Every frame must end, the simulated clock must keep
// to the float steps it can still take, and the frame-rate reports must go on, also once the
// millisecond count has passed 2^31.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/frame_loop.h"
#include "app/gl_calls.h"
#include "app/input.h"
#include "tests/map_painter.h"
#include "tests/test_window.h"
#include "world/robot_world.h"

namespace {

constexpr long long SECOND_MS = 1000;
constexpr long long TWO_TO_THE_31 = 2147483648LL;

// One frame as seen from outside: the clocks before and after it and the steps it ran.
struct Frame {
    float simBefore;
    float simAfter;
    long long clockBeforeMs;  // the frame loop's clock before the frame ...
    long long clockAfterMs;   // ... and after it: every reading in the frame lies in between
    long long steps;
    double lastReportTime;
    double frameTime;   // as the frame measured itself
    double motionStep;  // the fly camera's motion for the next frames
};

// Where a long run is put, and what its simulated clock can still do there.
struct LongRunCase {
    const char* name;
    long long clockMs;      // the frame loop's clock, set just before the first frame ...
    long long readingLead;  // ... and how far GLUT's next reading is ahead of it
    float simTime;          // the simulated clock, set just behind
    // 0 when the simulated clock keeps up with the target in steps of the float spacing;
    // otherwise the value at which it stands still, however far the target moves on.
    float standsAt;
};

void PrintTo(const LongRunCase& c, std::ostream* out) {
    *out << c.name;
}

class LongRun : public ::testing::TestWithParam<LongRunCase> {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(testWindowProblem(), "") << "no GL context";
        while (glGetError() != GL_NO_ERROR) {
        }
        // Free ground (blue 0) all over, with the robot where it starts, in the middle.
        world = MapPainter(32, 32, 0).world().release();
        keyDown = KeyTable{};
    }
    void TearDown() override {
        delete world;
        world = nullptr;
    }
};

// Spacing of the floats at `value` (positive, normal).
double floatSpacing(float value) {
    return double(std::nextafter(value, 2.0f * value)) - double(value);
}

// Steps needed to take a float clock from `from` to `to` when every step moves it to the next
// float up, as adding 0.01 does between 2^16 and 2^18 (0.01 is more than half the spacing).
long long oneSpacingSteps(float from, float to) {
    long long steps = 0;
    for (float t = from; t < to; t = std::nextafter(t, 2.0f * t)) ++steps;
    return steps;
}

std::string describe(const Frame& f) {
    std::ostringstream out;
    out.precision(17);
    out << "simTime " << f.simBefore << " -> " << f.simAfter << ", clock " << f.clockBeforeMs
        << " -> " << f.clockAfterMs << " ms, " << f.steps << " steps";
    return out.str();
}

TEST_P(LongRun, FramesEndTheSimulatedClockKeepsItsStepsAndReportsGoOn) {
    const LongRunCase& c = GetParam();

    // The next reading adds only the real time that passes from here on (plus the lead).
    elapsedClock.lastReading =
        std::uint32_t(glutGet(GLUT_ELAPSED_TIME)) - std::uint32_t(c.readingLead);
    elapsedClock.milliseconds = c.clockMs;
    simTime = c.simTime;
    lastReportTime = clockSeconds(c.clockMs);
    const double startReport = lastReportTime;
    const double motionStepBefore = motionStep;

    // Frames until the clock has moved on well past the first report, or a generous bound on
    // the real time; a frame that never ends is caught by the test's timeout.
    std::vector<Frame> frames;
    int reports = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    testing::internal::CaptureStdout();
    while (reports < 3 && std::chrono::steady_clock::now() < giveUp) {
        Frame f{};
        f.simBefore = simTime;
        f.clockBeforeMs = elapsedClock.milliseconds;
        const double worldTime = world->time;
        displayFrame();
        f.simAfter = simTime;
        f.clockAfterMs = elapsedClock.milliseconds;
        f.steps = std::llround((world->time - worldTime) / double(simStep));
        f.lastReportTime = lastReportTime;
        f.frameTime = frameTime;
        f.motionStep = motionStep;
        if (lastReportTime != (frames.empty() ? startReport : frames.back().lastReportTime))
            ++reports;
        frames.push_back(f);
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(reports, 3) << "fewer than 3 frame-rate reports in " << frames.size() << " frames";
    long long steps = 0;
    for (const Frame& f : frames) steps += f.steps;
    std::printf("%s: %zu frames, %lld steps, simTime %.6f -> %.6f, clock %lld -> %lld ms\n", c.name,
                frames.size(), steps, double(frames.front().simBefore),
                double(frames.back().simAfter), frames.front().clockBeforeMs,
                frames.back().clockAfterMs);

    double previousReport = startReport;
    double previousMotion = motionStepBefore;
    std::size_t reportFrames = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i) + ": " + describe(f));
        const double before = clockSeconds(f.clockBeforeMs);
        const double after = clockSeconds(f.clockAfterMs);
        ASSERT_GE(f.clockAfterMs, f.clockBeforeMs);
        ASSERT_GE(f.simAfter, f.simBefore);

        if (c.standsAt == 0.0f) {
            // Behind the target, the frame catches up: at or past the frame's start, less than
            // one spacing past its end; every step moves the clock by one float spacing.
            if (double(f.simBefore) < before) {
                EXPECT_GE(double(f.simAfter), before);
                EXPECT_LT(double(f.simAfter) - floatSpacing(f.simAfter), after);
            }
            EXPECT_EQ(f.steps, oneSpacingSteps(f.simBefore, f.simAfter));
        } else {
            // Here adding a step no longer changes the clock; it stays where the last change
            // left it, and the world no longer moves.
            EXPECT_LE(f.simAfter, c.standsAt);
            if (f.simBefore < c.standsAt) {
                EXPECT_EQ(f.steps, oneSpacingSteps(f.simBefore, f.simAfter));
            } else {
                EXPECT_EQ(f.simAfter, c.standsAt);
                EXPECT_EQ(f.steps, 0);
            }
        }

        if (f.lastReportTime != previousReport) {
            // A report comes from a frame starting more than 0.1 s after the last one, and
            // records that frame's start.
            EXPECT_GT(f.lastReportTime, previousReport + 0.1);
            EXPECT_GE(f.lastReportTime, before);
            EXPECT_LE(f.lastReportTime, after);
            previousReport = f.lastReportTime;
            ++reportFrames;
            // The camera moves by the reported frame's time and a millisecond more, so that it
            // still moves when frames take less than the clock's millisecond.
            EXPECT_EQ(f.motionStep, f.frameTime + 0.001);
            previousMotion = f.motionStep;
        } else {
            EXPECT_EQ(f.motionStep, previousMotion);
        }
    }
    if (c.standsAt != 0.0f) {
        EXPECT_EQ(frames.back().simAfter, c.standsAt);
    } else {
        // The clock has moved on by more than the reports' 0.2 s, and simTime with it.
        EXPECT_GT(double(frames.back().simAfter), clockSeconds(c.clockMs) + 0.2);
    }
    EXPECT_GT(frames.back().clockAfterMs, c.clockMs + c.readingLead);

    // One line per reporting frame, each in the report's format, nothing else.
    const std::regex report(R"(([0-9]+\.[0-9]|inf) frames/sec, [0-9]+\.[0-9]{2} ms/frame)");
    std::istringstream lines(output);
    std::string line;
    std::size_t printed = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, report)) << "'" << line << "'";
        ++printed;
    }
    EXPECT_EQ(printed, reportFrames);
    EXPECT_TRUE(output.empty() || output.back() == '\n');
}

INSTANTIATE_TEST_SUITE_P(
    FarAlong, LongRun,
    ::testing::Values(
        // Below 2^17 s a step adds 2^-7 s, from there on 2^-6 s: the catch-up still reaches
        // the target, and the robot is still stepped (with 0.01 s each time).
        LongRunCase{"at_2_17_s", (1LL << 17) * SECOND_MS, 0, float((1 << 17) - 0.05), 0.0f},
        // Just below 2^18 s three steps of 2^-6 s reach 2^18; adding 0.01 s changes nothing
        // after that.
        LongRunCase{"at_2_18_s", (1LL << 18) * SECOND_MS, 0, float((1 << 18) - 0.05), 262144.0f},
        // Far beyond, the simulated clock cannot move at all.
        LongRunCase{"at_2_20_s", (1LL << 20) * SECOND_MS, 0, float((1 << 20) - 0.05),
                    float((1 << 20) - 0.05)},
        // GLUT's int count wraps after 2^31 ms: the frame loop's clock goes on past it, with
        // the last report made just before.
        LongRunCase{"past_2_31_ms", TWO_TO_THE_31 - 3, 5, float(TWO_TO_THE_31 / 1000 - 3),
                    float(TWO_TO_THE_31 / 1000 - 3)}),
    [](const ::testing::TestParamInfo<LongRunCase>& info) { return info.param.name; });

}  // namespace
