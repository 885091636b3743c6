#include "app/clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/frame_loop.h"

namespace {

TEST(ClockSeconds, MultipliesTheMillisecondsByOneThousandth) {
    EXPECT_EQ(clockSeconds(1250), 1250 * 0.001);
    EXPECT_EQ(clockSeconds(0), 0.0);
    EXPECT_EQ(clockSeconds(101), 101 * 0.001);
    EXPECT_EQ(clockSeconds(std::numeric_limits<int>::max()),
              double(std::numeric_limits<int>::max()) * 0.001);
}

// GLUT's int millisecond count wraps after 2^31 ms; the frame loop's clock must keep growing
// through that wrap and the next one, by exactly the time that passed.
TEST(MillisecondClock, KeepsGrowingThroughTheIntWrap) {
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const struct {
        int reading;
        long long milliseconds;
    } readings[] = {
        {0, 0},
        {1250, 1250},
        {max - 5, max - 5},
        {max, max},
        {min, 2147483648LL},  // one millisecond later, the int is negative
        {min + 999, 2147484647LL},
        {-1, 4294967295LL},
        {3, 4294967299LL},  // the second wrap, back through zero
        {1250, 4294968546LL},
    };
    MillisecondClock clock;
    for (const auto& r : readings) {
        SCOPED_TRACE(r.reading);
        EXPECT_EQ(clock.update(r.reading), r.milliseconds);
    }
    // The same reading twice adds nothing.
    EXPECT_EQ(clock.update(1250), 4294968546LL);
}

TEST(MillisecondClock, SecondsAfterTheWrapStayPastTheLastReport) {
    MillisecondClock clock;
    clock.update(std::numeric_limits<int>::max() - 50);
    const double lastReport = clockSeconds(clock.milliseconds);
    const double afterWrap = clockSeconds(clock.update(std::numeric_limits<int>::min() + 100));
    EXPECT_TRUE(reportDue(lastReport, afterWrap));
}

}  // namespace
