#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/map_painter.h"
#include "tests/world_checks.h"
#include "world/robot_world.h"

namespace {

// A strip 3000 cells wide (0.001 world units each) and 3 high (a unit each). An axle 0.1 long
// along +x takes a sample every 0.001: from the middle of a cell, sample k of the sweep lands in
// its own column, 1480 + k for a left wheel in column 1500. Samples 0 to 20 (t from -0.2 to just
// below 0) lie beyond the left wheel, 21 to 120 (t about 0.01 to just below 1) on the axle,
// 121 to 140 beyond the right wheel.
constexpr int STRIP_WIDTH = 3000;
constexpr int ROW = 1;
const Vec2 LEFT_WHEEL{1.5005f, 1.5f};
const Vec2 AXLE{0.1f, 0.0f};

std::uint8_t mark(const RobotWorld& w, int column) {
    return w.known.at(column, ROW);
}

TEST(AxleSweepTest, FreeGroundTakes141SamplesTheWheelSamplesFallJustBelow0And1) {
    auto w = MapPainter(STRIP_WIDTH, 3, 0).world();
    EXPECT_FALSE(w->sweepAxle(LEFT_WHEEL, AXLE));
    EXPECT_EQ(mark(*w, 1479), MARK_UNKNOWN);
    for (int column = 1480; column <= 1500; ++column)
        EXPECT_EQ(mark(*w, column), MARK_FREE) << column;
    for (int column = 1501; column <= 1600; ++column)
        EXPECT_EQ(mark(*w, column), MARK_ROBOT) << column;
    for (int column = 1601; column <= 1620; ++column)
        EXPECT_EQ(mark(*w, column), MARK_FREE) << column;
    EXPECT_EQ(mark(*w, 1621), MARK_UNKNOWN);
    EXPECT_EQ(countMarks(*w, MARK_FREE), 41);
    EXPECT_EQ(countMarks(*w, MARK_ROBOT), 100);
    EXPECT_EQ(countMarks(*w, MARK_OBSTACLE), 0);
}

// Beyond the wheels a blocked cell is seen like a sensor sample; on the axle it is a collision.
TEST(AxleSweepTest, ABlockedCellCollidesOnlyUnderTheAxleProper) {
    struct Case {
        const char* name;
        int column;
        unsigned char blue;
        bool collided;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"before the first sample", 1479, 255, false, MARK_UNKNOWN},
        {"first sample, t = -0.2", 1480, 255, false, MARK_OBSTACLE},
        {"left wheel, t just below 0", 1500, 255, false, MARK_OBSTACLE},
        {"first axle sample", 1501, 255, true, MARK_ROBOT},
        {"mid axle, blue 128", 1550, 128, true, MARK_ROBOT},
        {"mid axle, blue 127 is free", 1550, 127, false, MARK_ROBOT},
        {"right wheel, t just below 1", 1600, 255, true, MARK_ROBOT},
        {"first sample beyond the right wheel", 1601, 255, false, MARK_OBSTACLE},
        {"last sample, t just below 1.2", 1620, 255, false, MARK_OBSTACLE},
        {"after the last sample", 1621, 255, false, MARK_UNKNOWN},
    };
    for (const Case& c : cases) {
        auto w = MapPainter(STRIP_WIDTH, 3, 0).paint(c.column, c.column + 1, 0, 3, c.blue).world();
        EXPECT_EQ(w->sweepAxle(LEFT_WHEEL, AXLE), c.collided) << c.name;
        EXPECT_EQ(mark(*w, c.column), c.expected) << c.name;
    }
}

// Off the map reads as blocked: one axle sample there collides, extension samples there don't.
// Just left of the map, x between -0.001 and 0 truncates into column 0, on the map.
TEST(AxleSweepTest, AnAxleSampleOffTheMapCollides) {
    struct Case {
        const char* name;
        float leftX;
        bool collided;
    };
    const Case cases[] = {
        {"right wheel sample in column 3000", 2.9005f, true},
        {"right wheel sample in column 2999, extension off", 2.8995f, false},
        {"first axle sample in column -1", -0.0025f, true},
        {"first axle sample at x -0.0005, column 0", -0.0015f, false},
    };
    for (const Case& c : cases) {
        auto w = MapPainter(STRIP_WIDTH, 3, 0).world();
        EXPECT_EQ(w->sweepAxle({c.leftX, 1.5f}, AXLE), c.collided) << c.name;
        // Samples off the map write nowhere, in particular not into a neighbouring row.
        for (int row : {0, 2})
            for (int column = 0; column < STRIP_WIDTH; ++column)
                ASSERT_EQ(w->known.at(column, row), MARK_UNKNOWN) << c.name << ", " << column;
        EXPECT_GT(countMarks(*w, MARK_ROBOT), 90) << c.name;
    }
}

// Marks only rise: MARK_OBSTACLE stays under the axle; lower marks there become MARK_ROBOT.
TEST(AxleSweepTest, MarksNeverDecrease) {
    struct Case {
        int column;
        bool blocked;
        std::uint8_t before, after;
    };
    const Case cases[] = {
        {1490, false, MARK_ROBOT, MARK_ROBOT},        // beyond the left wheel, free
        {1495, true, MARK_FREE, MARK_OBSTACLE},       // beyond the left wheel, blocked
        {1497, true, MARK_ROBOT, MARK_OBSTACLE},      // beyond the left wheel, blocked
        {1550, false, MARK_OBSTACLE, MARK_OBSTACLE},  // axle, free
        {1560, false, MARK_FREE, MARK_ROBOT},         // axle, free
        {1570, false, MARK_ROBOT, MARK_ROBOT},        // axle, free
        {1580, true, MARK_OBSTACLE, MARK_OBSTACLE},   // axle, blocked
        {1585, true, MARK_UNKNOWN, MARK_ROBOT},       // axle, blocked and not yet seen
        {1610, false, MARK_OBSTACLE, MARK_OBSTACLE},  // beyond the right wheel, free
        {1615, false, MARK_ROBOT, MARK_ROBOT},        // beyond the right wheel, free
    };
    MapPainter painter(STRIP_WIDTH, 3, 0);
    for (const Case& c : cases)
        if (c.blocked) painter.paint(c.column, c.column + 1, 0, 3, 255);
    auto w = painter.world();
    for (const Case& c : cases) w->known.at(c.column, ROW) = c.before;
    EXPECT_TRUE(w->sweepAxle(LEFT_WHEEL, AXLE));
    for (const Case& c : cases) EXPECT_EQ(mark(*w, c.column), c.after) << c.column;
}

// 600 by 600 cells of 0.005. From the starting pose the first step's axle runs along column 300
// from y 1.458 to 1.542.
constexpr int MAP_EDGE = 600;

// What one step printed, followed by "collided" when it reported a collision.
std::string advanceReporting(RobotWorld& w, DriveKeys keys) {
    testing::internal::CaptureStdout();
    const bool collided = w.advance(STEP_SECONDS, keys);
    return testing::internal::GetCapturedStdout() + (collided ? "collided" : "");
}

TEST(AxleCollisionTest, AnAxleOverFreeGroundReportsNothingAndLeavesItsTrack) {
    auto w = MapPainter(MAP_EDGE, MAP_EDGE, 0).world();
    w->leftSpeed = 0.5f;
    w->rightSpeed = 0.5f;
    EXPECT_EQ(advanceReporting(*w, DriveKeys{}), "");
    EXPECT_NEAR(w->leftSpeed, 0.45, 1e-6);
    EXPECT_NEAR(w->rightSpeed, 0.45, 1e-6);
    // The axle proper covers rows 291 to 308; the fan marked the middle ones free first.
    for (int row = 291; row <= 308; ++row) EXPECT_EQ(w->known.at(300, row), MARK_ROBOT) << row;
    for (int row : {288, 289, 290, 309, 310, 311})
        EXPECT_EQ(w->known.at(300, row), MARK_FREE) << row;
}

// However many axle samples are blocked, a step reports one collision, prints nothing and stops
// both wheels; the wheels keep their moved positions.
TEST(AxleCollisionTest, ABlockedAxleReportsOneCollisionPerStepAndStopsTheWheels) {
    auto blocked = MapPainter(MAP_EDGE, MAP_EDGE, 0).paint(295, 306, 295, 306, 255).world();
    auto clear = MapPainter(MAP_EDGE, MAP_EDGE, 0).world();
    for (RobotWorld* w : {blocked.get(), clear.get()}) {
        w->leftSpeed = 0.5f;
        w->rightSpeed = 0.3f;
    }
    EXPECT_EQ(advanceReporting(*blocked, DriveKeys{}), "collided");
    EXPECT_EQ(blocked->leftSpeed, 0.0f);
    EXPECT_EQ(blocked->rightSpeed, 0.0f);
    clear->advance(STEP_SECONDS, DriveKeys{});
    EXPECT_TRUE(sameBits(blocked->leftWheel, clear->leftWheel));
    EXPECT_TRUE(sameBits(blocked->rightWheel, clear->rightWheel));
    // The blocked cells the axle crossed hold MARK_OBSTACLE: the fan saw them before the sweep.
    EXPECT_EQ(blocked->known.at(300, 300), MARK_OBSTACLE);

    // Still overlapping, the next step again reports once and stops both wheels, though a held
    // key first moves its wheel by one step's speed increment, as it would on free ground.
    clear->leftSpeed = 0.0f;
    clear->rightSpeed = 0.0f;
    const DriveKeys u(DriveKeys::LEFT_FASTER);
    const Vec3 before = blocked->leftWheel;
    EXPECT_EQ(advanceReporting(*blocked, u), "collided");
    EXPECT_EQ(blocked->leftSpeed, 0.0f);
    EXPECT_EQ(blocked->rightSpeed, 0.0f);
    clear->advance(STEP_SECONDS, u);
    EXPECT_NEAR(clear->leftSpeed, 0.027, 1e-6);
    EXPECT_TRUE(sameBits(blocked->leftWheel, clear->leftWheel));
    EXPECT_TRUE(sameBits(blocked->rightWheel, clear->rightWheel));
    EXPECT_FALSE(sameBits(blocked->leftWheel, before));
}

}  // namespace
