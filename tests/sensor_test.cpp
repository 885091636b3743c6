#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tests/map_painter.h"
#include "tests/world_checks.h"
#include "world/robot_world.h"

namespace {

const double PI = std::acos(-1.0);

// A strip 3000 cells wide and 3 high: a cell is 0.001 world units wide (one ray step) and a whole
// unit high, so every ray of a fan from y = 1.5 stays in row 1 and a ray along +x from a cell's
// middle puts each of its samples in its own cell, column 1500 + k for sample k.
constexpr int STRIP_WIDTH = 3000;
constexpr int STRIP_ROW = 1;
const Vec2 STRIP_ORIGIN{1.5005f, 1.5f};
const Vec2 PLUS_X{1.0f, 0.0f};
const Vec2 MINUS_Y{0.0f, -1.0f};

std::vector<std::uint8_t> stripRow(const RobotWorld& w) {
    return {w.known.cells.begin() + STRIP_ROW * w.known.width,
            w.known.cells.begin() + (STRIP_ROW + 1) * w.known.width};
}

// Columns [first, last] of the strip's row hold `mark` and the column after them is unknown:
// the ray along +x ended there.
::testing::AssertionResult rayReaches(const RobotWorld& w, int first, int last, std::uint8_t mark) {
    const std::vector<std::uint8_t> row = stripRow(w);
    for (int column = first; column <= last; ++column)
        if (row[column] != mark)
            return ::testing::AssertionFailure()
                   << "column " << column << " holds " << int(row[column]) << ", not " << int(mark);
    if (last + 1 < int(row.size()) && row[last + 1] != MARK_UNKNOWN)
        return ::testing::AssertionFailure()
               << "column " << last + 1 << " beyond the ray holds " << int(row[last + 1]);
    return ::testing::AssertionSuccess();
}

TEST(SensorStripTest, ARayIntoASolidWallMarksSixBlockedSamples) {
    // Free up to x = 1.6, blue 255 beyond: the ray along +x meets the wall at sample 100.
    auto w = MapPainter(STRIP_WIDTH, 3, 0).paint(1600, STRIP_WIDTH, 0, 3, 255).world();
    w->sweepSensors(STRIP_ORIGIN, PLUS_X, MINUS_Y);
    // Rays at an angle meet the wall later and reach less deep into it.
    EXPECT_TRUE(rayReaches(*w, 1600, 1605, MARK_OBSTACLE));
    EXPECT_EQ(countMarks(*w, MARK_OBSTACLE), 6);
    const std::vector<std::uint8_t> row = stripRow(*w);
    EXPECT_EQ(row[1599], MARK_FREE);
    EXPECT_EQ(row[1500], MARK_FREE);
}

TEST(SensorStripTest, GreyGroundEndsARayAfterItsThirteenthSample) {
    // Blue 100 is free but adds about 0.392 a sample: 4.706 after 12 samples, 5.098 after 13.
    auto w = MapPainter(STRIP_WIDTH, 3, 100).world();
    w->sweepSensors(STRIP_ORIGIN, PLUS_X, MINUS_Y);
    const std::vector<std::uint8_t> row = stripRow(*w);
    for (int column = 1500; column <= 1512; ++column) EXPECT_EQ(row[column], MARK_FREE) << column;
    EXPECT_EQ(row[1513], MARK_UNKNOWN);
    // The backmost rays run at about 118.8 degrees from forward: 13 samples reach 0.0058 back.
    for (int column = 0; column < int(row.size()); ++column)
        if (column < 1494 || column > 1512) {
            ASSERT_EQ(row[column], MARK_UNKNOWN) << column;
        }
    EXPECT_EQ(countMarks(*w, MARK_OBSTACLE), 0);
}

// Off the map every sample reads as blocked (1.0) and marks nothing, so a ray dies by its sixth
// off-map sample. Left of the map, x between -0.001 and 0 still truncates into column 0.
TEST(SensorStripTest, OffTheMapARayEndsByItsSixthSample) {
    struct Case {
        const char* name;
        Vec2 origin;
        int firstMarked, lastMarked;  // along row 1; lastMarked < firstMarked: no mark at all
    };
    const Case cases[] = {
        // Samples 0 to 4 lie off the map (sum 5.0, not above), the rest from column 0 onward.
        {"five samples off the left edge", {-0.0055f, 1.5f}, 0, 193},
        // Samples 0 to 5 lie off the map: sum 6.0, and every ray of the fan ends off it.
        {"six samples off the left edge", {-0.0065f, 1.5f}, 1, 0},
        // Leaving the right edge after sample 49 (column 2999); nothing may wrap into another row.
        {"leaving the right edge", {2.9505f, 1.5f}, 2950, 2999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = MapPainter(STRIP_WIDTH, 3, 0).world();
        w->sweepSensors(c.origin, PLUS_X, MINUS_Y);
        if (c.lastMarked < c.firstMarked) {
            EXPECT_EQ(countMarks(*w, MARK_UNKNOWN), int(w->known.cells.size()));
            continue;
        }
        EXPECT_TRUE(rayReaches(*w, c.firstMarked, c.lastMarked, MARK_FREE));
        EXPECT_EQ(countMarks(*w, MARK_OBSTACLE), 0);
        // Nothing outside row 1 and nothing farther than a ray from the origin.
        const int originColumn = int(c.origin.x * 1000.0f);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < STRIP_WIDTH; ++column) {
                const bool reachable = row == STRIP_ROW && std::abs(column - originColumn) <= 200;
                if (!reachable) {
                    ASSERT_EQ(w->known.at(column, row), MARK_UNKNOWN) << column;
                }
            }
    }
}

// Free sightings only raise a mark; a blocked sighting makes any mark MARK_OBSTACLE.
TEST(SensorStripTest, MarksNeverDecrease) {
    auto w = MapPainter(STRIP_WIDTH, 3, 0).paint(1600, STRIP_WIDTH, 0, 3, 255).world();
    std::mt19937 random(7u);
    const std::uint8_t marks[] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE};
    for (int column = 1300; column < 1700; ++column)
        w->known.at(column, STRIP_ROW) = marks[random() % 4];
    w->known.at(1540, STRIP_ROW) = MARK_FREE;
    w->known.at(1550, STRIP_ROW) = MARK_ROBOT;
    w->known.at(1560, STRIP_ROW) = MARK_OBSTACLE;
    w->known.at(1602, STRIP_ROW) = MARK_ROBOT;
    w->known.at(1603, STRIP_ROW) = MARK_FREE;
    const std::vector<std::uint8_t> before = stripRow(*w);

    w->sweepSensors(STRIP_ORIGIN, PLUS_X, MINUS_Y);
    const std::vector<std::uint8_t> after = stripRow(*w);
    for (int column = 0; column < STRIP_WIDTH; ++column) {
        ASSERT_GE(after[column], before[column]) << column;
        if (before[column] == MARK_OBSTACLE) {
            ASSERT_EQ(after[column], MARK_OBSTACLE) << column;
        }
    }
    EXPECT_EQ(after[1540], MARK_FREE);
    EXPECT_EQ(after[1550], MARK_ROBOT);
    EXPECT_EQ(after[1560], MARK_OBSTACLE);
    EXPECT_EQ(after[1602], MARK_OBSTACLE);
    EXPECT_EQ(after[1603], MARK_OBSTACLE);
}

// A free map 3000 by 3000: square cells of 0.001, one ray step. The fan is cast from the middle
// of cell (1500, 1500), so a ray along an axis puts sample k in the k-th cell from the origin.
class FanTest : public ::testing::Test {
  protected:
    static constexpr int EDGE = 3000;
    static constexpr int CENTRE = 1500;

    static void SetUpTestSuite() { world_ = MapPainter(EDGE, EDGE, 0).world().release(); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override {
        std::fill(world_->known.cells.begin(), world_->known.cells.end(), MARK_UNKNOWN);
        world_->leftWheel = {1.5f, 1.53f, 0.0f};
        world_->rightWheel = {1.5f, 1.47f, 0.0f};
        world_->leftSpeed = world_->rightSpeed = 0.0f;
    }

    struct Marked {
        double distance;
        double angle;  // from forward, in degrees, positive toward the axle direction
    };

    // The marked cells near the origin, by the distance and angle of their middles.
    static std::vector<Marked> markedCells(Vec2 origin, Vec2 forward, Vec2 axle) {
        std::vector<Marked> marked;
        for (int row = CENTRE - 210; row <= CENTRE + 210; ++row)
            for (int column = CENTRE - 210; column <= CENTRE + 210; ++column) {
                if (world_->known.at(column, row) == MARK_UNKNOWN) continue;
                const double dx = (column + 0.5) * 0.001 - origin.x;
                const double dy = (row + 0.5) * 0.001 - origin.y;
                const double along = dx * forward.x + dy * forward.y;
                const double across = dx * axle.x + dy * axle.y;
                marked.push_back({std::hypot(dx, dy), std::atan2(across, along) * 180.0 / PI});
            }
        return marked;
    }

    static std::vector<std::uint8_t> grid() { return world_->known.cells; }
    static void clearGrid() {
        std::fill(world_->known.cells.begin(), world_->known.cells.end(), MARK_UNKNOWN);
    }

    static RobotWorld* world_;
};

RobotWorld* FanTest::world_ = nullptr;

const Vec2 CELL_MIDDLE{1.5005f, 1.5005f};

// The rays at a near 0, 0.25 and -0.25 run along forward, the axle direction and its opposite,
// 200 samples each (cells 0 to 199 from the origin); the sector behind is never sensed.
TEST_F(FanTest, RaysRunAlongForwardAndBothAxleDirectionsAndNeverBehind) {
    struct Heading {
        int forwardX, forwardY, axleX, axleY;
    };
    const Heading headings[] = {{1, 0, 0, -1}, {0, 1, 1, 0}, {-1, 0, 0, 1}, {0, -1, -1, 0}};
    for (const Heading& h : headings) {
        SCOPED_TRACE(::testing::Message() << "forward (" << h.forwardX << ", " << h.forwardY
                                          << "), axle (" << h.axleX << ", " << h.axleY << ")");
        clearGrid();
        world_->sweepSensors(CELL_MIDDLE, {float(h.forwardX), float(h.forwardY)},
                             {float(h.axleX), float(h.axleY)});
        const struct {
            const char* name;
            int x, y;
        } rays[] = {{"forward", h.forwardX, h.forwardY},
                    {"axle", h.axleX, h.axleY},
                    {"minus axle", -h.axleX, -h.axleY}};
        for (const auto& ray : rays) {
            for (int k = 0; k < 200; ++k)
                ASSERT_EQ(world_->known.at(CENTRE + ray.x * k, CENTRE + ray.y * k), MARK_FREE)
                    << ray.name << " sample " << k;
            EXPECT_EQ(world_->known.at(CENTRE + ray.x * 200, CENTRE + ray.y * 200), MARK_UNKNOWN)
                << ray.name;
        }
        for (int k = 5; k < 210; ++k)
            ASSERT_EQ(world_->known.at(CENTRE - h.forwardX * k, CENTRE - h.forwardY * k),
                      MARK_UNKNOWN)
                << "behind, " << k;
    }
}

// The distance of ray sample k, formed by repeated addition as the fan forms it.
double sampleDistance(int k) {
    double d = 0.0;
    for (int i = 0; i < k; ++i) d += 0.001;
    return d;
}

// Each ray reports where it ended: the sample at which its obstacle sum ran over 5.0, or the full
// range where it never did. The ray along +x is the middle one.
TEST(RayRangeTest, EachRayReportsTheSampleWhereItEnded) {
    struct Case {
        const char* map;
        std::unique_ptr<RobotWorld> world;
        double middle;  // the range of the ray along +x
        double others;  // every other ray's range, or 0 where they differ
    };
    Case cases[] = {
        // Nothing ever adds up: every ray its full 0.2.
        {"open floor", MapPainter(STRIP_WIDTH, 3, 0).world(), 0.2, 0.2},
        // 1.0 a sample: the sum runs over at the sixth sample.
        {"solid", MapPainter(STRIP_WIDTH, 3, 255).world(), sampleDistance(5), sampleDistance(5)},
        // Blue 26 adds about 0.102 a sample: 4.996 after 49 samples, 5.098 after 50.
        {"grey 26", MapPainter(STRIP_WIDTH, 3, 26).world(), sampleDistance(49), sampleDistance(49)},
        // The wall starts at sample 100; slanted rays meet it later or not at all.
        {"wall ahead", MapPainter(STRIP_WIDTH, 3, 0).paint(1600, STRIP_WIDTH, 0, 3, 255).world(),
         sampleDistance(105), 0.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.map);
        c.world->rayRanges.fill(-1.0);
        c.world->sweepSensors(STRIP_ORIGIN, PLUS_X, MINUS_Y);
        EXPECT_EQ(c.world->rayRanges[FAN_RAY_COUNT / 2], c.middle);
        for (int k = 0; k < FAN_RAY_COUNT; ++k) {
            if (c.others != 0.0) {
                EXPECT_EQ(c.world->rayRanges[k], c.others) << "ray " << k;
            }
            EXPECT_GE(c.world->rayRanges[k], c.middle) << "ray " << k;
            EXPECT_LE(c.world->rayRanges[k], 0.2) << "ray " << k;
        }
    }
}

// The rays run from the left wheel's side to the right wheel's, as a controller reads them: with
// a wall beside the robot on one side only, the first rays end in it and the last ones see
// nothing, or the other way round. The robot starts at the middle facing +x, its left wheel
// toward +y; the wall is a band 0.1 to 0.15 beyond the midpoint.
TEST(RayRangeTest, TheFirstRayIsOnTheLeftWheelsSide) {
    struct Case {
        const char* side;
        int row0, row1;  // of the wall, on a 600 x 600 map: a cell is 0.005 wide
        bool leftShort;  // the rays on the left wheel's side end in the wall
    };
    const Case cases[] = {
        {"a wall on the left wheel's side", 320, 330, true},
        {"a wall on the right wheel's side", 270, 280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        auto w = MapPainter(600, 600, 0).paint(0, 600, c.row0, c.row1, 255).world();
        ASSERT_LT(w->rightWheel.y, w->leftWheel.y);
        ASSERT_EQ(w->rightWheel.x, w->leftWheel.x);
        w->advance(STEP_SECONDS, DriveKeys{});
        const int last = FAN_RAY_COUNT - 1;
        // The first and last rays point 118.8 degrees from ahead, across the band.
        EXPECT_EQ(w->rayRanges[0] < RAY_BOUND, c.leftShort);
        EXPECT_EQ(w->rayRanges[last] < RAY_BOUND, !c.leftShort);
        // The ray a quarter turn to each side meets the band at 0.1 and ends just inside it.
        const double quarterLeft = w->rayRanges[last / 2 - 50];
        const double quarterRight = w->rayRanges[last / 2 + 50];
        EXPECT_NEAR(c.leftShort ? quarterLeft : quarterRight, 0.105, 0.003);
        EXPECT_EQ(c.leftShort ? quarterRight : quarterLeft, RAY_BOUND);
        EXPECT_EQ(w->rayRanges[last / 2], RAY_BOUND);
    }
}

// 133 rays 1.8 degrees apart from about -118.8 to 118.8 degrees, each about 0.199 long.
TEST_F(FanTest, TheFanHas133RaysOverAbout237Degrees) {
    world_->sweepSensors(CELL_MIDDLE, PLUS_X, MINUS_Y);
    const std::vector<Marked> marked = markedCells(CELL_MIDDLE, PLUS_X, MINUS_Y);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(countMarks(*world_, MARK_FREE), int(marked.size()));

    double farthest = 0.0;
    double widest = 0.0;
    double behind = 0.0;
    std::vector<double> ring;
    for (const Marked& m : marked) {
        farthest = std::max(farthest, m.distance);
        if (m.distance > 0.1) widest = std::max(widest, std::fabs(m.angle));
        if (m.distance > 0.05) behind = std::max(behind, std::fabs(m.angle));
        if (m.distance > 0.15 && m.distance < 0.16) ring.push_back(m.angle);
    }
    // A cell's middle lies within 0.0007 of the sample that marked it.
    EXPECT_GT(farthest, 0.198);
    EXPECT_LT(farthest, 0.2);
    // Cells 0.1 out lie within 0.4 degrees of their ray, cells 0.05 out within 0.8 degrees.
    EXPECT_NEAR(widest, 0.33 * 360.0, 0.4);
    EXPECT_LT(behind, 120.0);

    // On a ring at 0.15 a ray's cells span about 0.5 degrees, and neighbouring rays lie 1.8
    // degrees apart: the marked cells fall into one cluster per ray.
    std::sort(ring.begin(), ring.end());
    int rays = ring.empty() ? 0 : 1;
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (ring[i] - ring[i - 1] > 0.9) ++rays;
    EXPECT_EQ(rays, 133);
    ASSERT_FALSE(ring.empty());
    EXPECT_NEAR(ring.front(), -118.8, 0.4);
    EXPECT_NEAR(ring.back(), 118.8, 0.4);
}

// The step casts its fan from the moved midpoint but along the heading it had on entry.
TEST_F(FanTest, TheStepsFanFollowsTheEntryHeadingFromTheMovedMidpoint) {
    world_->leftWheel = {1.5f, 1.55f, 0.0f};
    world_->rightWheel = {1.5f, 1.45f, 0.0f};
    world_->leftSpeed = 1.0f;
    world_->rightSpeed = -0.2f;
    const Vec3 entryLeft = world_->leftWheel;
    const Vec3 entryRight = world_->rightWheel;
    world_->advance(STEP_SECONDS, DriveKeys{});
    const std::vector<std::uint8_t> stepped = grid();

    auto directions = [](const Vec3& left, const Vec3& right, Vec2& forward, Vec2& axle) {
        const Vec3 a = difference(right, left);
        const double length = lengthOf(a);
        axle = {float(a.x / length), float(a.y / length)};
        forward = {float(-a.y / length), float(a.x / length)};
    };
    auto middle = [](const Vec3& left, const Vec3& right) {
        return Vec2{float((double(left.x) + right.x) * 0.5),
                    float((double(left.y) + right.y) * 0.5)};
    };
    Vec2 entryForward, entryAxle, movedForward, movedAxle;
    directions(entryLeft, entryRight, entryForward, entryAxle);
    directions(world_->leftWheel, world_->rightWheel, movedForward, movedAxle);
    const Vec2 entryMiddle = middle(entryLeft, entryRight);
    const Vec2 movedMiddle = middle(world_->leftWheel, world_->rightWheel);
    const Vec3 moved = difference(world_->rightWheel, world_->leftWheel);
    ASSERT_GT(std::fabs(std::atan2(movedForward.y, movedForward.x)), 0.05)
        << "the step should turn the robot by several degrees";

    auto sweep = [&](Vec2 origin, Vec2 forward, Vec2 axle) {
        clearGrid();
        world_->sweepSensors(origin, forward, axle);
        world_->sweepAxle({world_->leftWheel.x, world_->leftWheel.y}, {moved.x, moved.y});
        return grid();
    };
    EXPECT_TRUE(sweep(movedMiddle, entryForward, entryAxle) == stepped);
    EXPECT_FALSE(sweep(movedMiddle, movedForward, movedAxle) == stepped)
        << "the fan must not take the moved heading";
    EXPECT_FALSE(sweep(entryMiddle, entryForward, entryAxle) == stepped)
        << "the fan must start from the moved midpoint";
}

}  // namespace
