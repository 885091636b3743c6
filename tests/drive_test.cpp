#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <ios>
#include <iterator>
#include <vector>

#include "tests/held_keys.h"
#include "tests/map_painter.h"
#include "tests/world_checks.h"
#include "world/robot_world.h"

namespace {

// The frame loop's step: the float 0.01 widened.
const double STEP = double(0.01f);
const double PI = std::acos(-1.0);

RobotWorld freeWorld() {
    return MapPainter(600, 600, 0).build();
}

double axleLength(const RobotWorld& w) {
    return lengthOf(difference(w.rightWheel, w.leftWheel));
}

Vec3 midpoint(const RobotWorld& w) {
    return {float((double(w.leftWheel.x) + w.rightWheel.x) * 0.5),
            float((double(w.leftWheel.y) + w.rightWheel.y) * 0.5), 0.0f};
}

// The heading in radians: the direction of forward = up x axle.
double heading(const RobotWorld& w) {
    const Vec3 axle = difference(w.rightWheel, w.leftWheel);
    return std::atan2(double(axle.x), -double(axle.y));
}

// Without speeds the axle length maps L -> L (2 - 10 L) about a fixed midpoint.
TEST(DriveTest, ARestingAxleSettlesAtItsRestLengthAboutTheMidpoint) {
    RobotWorld w = freeWorld();
    const DriveKeys none;
    const double lengths[] = {0.06, 0.084, 0.09744, 0.099934464, 0.1, 0.1, 0.1, 0.1, 0.1};
    for (int i = 0; i < int(std::size(lengths)); ++i) {
        SCOPED_TRACE(::testing::Message() << "after " << i << " steps");
        EXPECT_NEAR(axleLength(w), lengths[i], 1e-6);
        EXPECT_EQ(w.leftWheel.x, 1.5f);
        EXPECT_EQ(w.rightWheel.x, 1.5f);
        EXPECT_NEAR(midpoint(w).y, 1.5, 1e-6);
        EXPECT_EQ(w.leftSpeed, 0.0f);
        EXPECT_EQ(w.rightSpeed, 0.0f);
        w.advance(STEP, none);
    }
    EXPECT_NEAR(w.leftWheel.y, 1.55, 1e-6);
    EXPECT_NEAR(w.rightWheel.y, 1.45, 1e-6);
    EXPECT_EQ(w.leftWheel.z, 0.0f);
    EXPECT_EQ(w.rightWheel.z, 0.0f);
}

// (s + 0.03) * 0.9 while held, s * 0.9 once released.
TEST(DriveTest, AHeldSpeedKeyApproachesItsFixedPointAndDecaysWhenReleased) {
    RobotWorld w = freeWorld();
    const DriveKeys u = heldDriveKeys("u");
    w.advance(STEP, u);
    EXPECT_NEAR(w.leftSpeed, 0.027, 1e-6);
    EXPECT_EQ(w.rightSpeed, 0.0f);
    for (int i = 1; i < 100; ++i) {
        const float before = w.leftSpeed;
        w.advance(STEP, u);
        ASSERT_GT(w.leftSpeed, before) << "step " << i;
        ASSERT_LT(w.leftSpeed, 0.27 + 1e-6) << "step " << i;
    }
    EXPECT_NEAR(w.leftSpeed, 0.27, 1e-5);

    const DriveKeys none;
    for (int i = 0; i < 10; ++i) {
        const float before = w.leftSpeed;
        w.advance(STEP, none);
        ASSERT_NEAR(w.leftSpeed, before * 0.9, 1e-7) << "released step " << i;
    }
    EXPECT_EQ(w.rightSpeed, 0.0f);
}

// Speed keys, damping and the limits of one step, from given speeds.
TEST(DriveTest, SpeedKeysDampingAndLimits) {
    struct Case {
        const char* name;
        const char* keys;
        double dt;
        float left, right;
        double expectLeft, expectRight;
    };
    const Case cases[] = {
        {"no key damps", "", STEP, 0.5f, -0.25f, 0.45, -0.225},
        {"u and j cancel", "uj", STEP, 0.5f, 0.0f, 0.45, 0.0},
        {"o and l cancel", "ol", STEP, 0.0f, -0.5f, 0.0, -0.45},
        {"all four cancel", "ujol", 0.2, 0.3f, 0.2f, 0.27, 0.18},
        {"u alone", "u", STEP, 0.1f, 0.1f, 0.117, 0.09},
        {"j alone", "j", STEP, 0.1f, 0.1f, 0.063, 0.09},
        {"o alone", "o", STEP, 0.1f, 0.1f, 0.09, 0.117},
        {"l alone", "l", STEP, 0.1f, 0.1f, 0.09, 0.063},
        {"u at dt 1 reaches the upper limit", "u", 1.0, 0.0f, 0.0f, 1.0, 0.0},
        {"j at dt 1 reaches the lower limit", "j", 1.0, 0.0f, 0.0f, -1.0, 0.0},
        {"o and l at dt 1", "ol", 1.0, 0.0f, 0.0f, 0.0, 0.0},
        {"o at dt 1 from the lower limit", "o", 1.0, 0.0f, -1.0f, 0.0, 1.0},
        {"l at dt 1 from the upper limit", "l", 1.0, 0.0f, 1.0f, 0.0, -1.0},
        {"damping from the limits", "", STEP, 1.0f, -1.0f, 0.9, -0.9},
        {"upper-case keys do nothing", "UJOL", 1.0, 0.0f, 0.0f, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        RobotWorld w = freeWorld();
        w.leftSpeed = c.left;
        w.rightSpeed = c.right;
        w.advance(c.dt, heldDriveKeys(c.keys));
        EXPECT_NEAR(w.leftSpeed, c.expectLeft, 1e-6) << c.name;
        EXPECT_NEAR(w.rightSpeed, c.expectRight, 1e-6) << c.name;
    }
}

// Only u, j, o and l drive: every other code held, upper case included, changes nothing.
TEST(DriveTest, NoKeyButTheFourDriveKeysAffectsTheStep) {
    KeyTable others;
    for (int code = 0; code < 256; ++code) others[static_cast<unsigned char>(code)] = 1;
    for (unsigned char key : {'u', 'j', 'o', 'l'}) others[key] = 0;
    RobotWorld driven = freeWorld();
    RobotWorld plain = freeWorld();
    for (RobotWorld* w : {&driven, &plain}) {
        w->leftSpeed = 0.4f;
        w->rightSpeed = 0.2f;
    }
    for (int i = 0; i < 4; ++i) {
        driven.advance(STEP, driveKeysOf(others));
        plain.advance(STEP, DriveKeys{});
    }
    EXPECT_TRUE(sameBits(driven.leftWheel, plain.leftWheel));
    EXPECT_TRUE(sameBits(driven.rightWheel, plain.rightWheel));
    EXPECT_EQ(driven.leftSpeed, plain.leftSpeed);
    EXPECT_EQ(driven.rightSpeed, plain.rightSpeed);
    EXPECT_TRUE(driven.known.cells == plain.known.cells);
}

struct Pose {
    const char* name;
    Vec3 left, right;
};

// Axles 0.1 long: facing +x (the settled start), facing (0.8, 0.6), and facing -y.
const Pose POSES[] = {
    {"facing +x", {1.5f, 1.55f, 0.0f}, {1.5f, 1.45f, 0.0f}},
    {"facing (0.8, 0.6)", {1.47f, 1.54f, 0.0f}, {1.53f, 1.46f, 0.0f}},
    {"facing -y", {1.55f, 1.5f, 0.0f}, {1.45f, 1.5f, 0.0f}},
};

// A wheel moves by forward (the axle turned a quarter left, not normalised) x speed x 0.1,
// with the speed already damped.
TEST(DriveTest, EqualSpeedsTranslateAlongForwardWithoutTurning) {
    for (const Pose& pose : POSES) {
        SCOPED_TRACE(pose.name);
        RobotWorld w = freeWorld();
        w.leftWheel = pose.left;
        w.rightWheel = pose.right;
        w.leftSpeed = 0.5f;
        w.rightSpeed = 0.5f;
        const Vec3 axle = difference(pose.right, pose.left);
        const Vec3 start = midpoint(w);
        const double headingBefore = heading(w);
        w.advance(STEP, DriveKeys{});
        const double advance = 0.45 * 0.1;
        EXPECT_NEAR(midpoint(w).x - start.x, -axle.y * advance, 1e-6);
        EXPECT_NEAR(midpoint(w).y - start.y, axle.x * advance, 1e-6);
        EXPECT_NEAR(heading(w), headingBefore, 1e-5);
        EXPECT_NEAR(axleLength(w), 0.1, 1e-6);
    }
}

// Speeds of equal size and opposite sign turn the axle about its midpoint, toward the slower
// wheel: with the left wheel faster the robot turns clockwise by atan(2 x 0.045 x 0.1 / 0.1).
TEST(DriveTest, OppositeSpeedsTurnAboutTheMidpoint) {
    struct Case {
        float left, right;
        double turn;
    };
    const Case cases[] = {{0.5f, -0.5f, -std::atan(0.09)}, {-0.5f, 0.5f, std::atan(0.09)}};
    for (const Pose& pose : POSES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << pose.name << " speeds " << c.left << ", " << c.right);
            RobotWorld w = freeWorld();
            w.leftWheel = pose.left;
            w.rightWheel = pose.right;
            w.leftSpeed = c.left;
            w.rightSpeed = c.right;
            const Vec3 start = midpoint(w);
            const double headingBefore = heading(w);
            w.advance(STEP, DriveKeys{});
            EXPECT_NEAR(midpoint(w).x, start.x, 1e-6);
            EXPECT_NEAR(midpoint(w).y, start.y, 1e-6);
            EXPECT_NEAR(std::remainder(heading(w) - headingBefore, 2 * PI), c.turn, 1e-5);
        }
    }
}

TEST(DriveTest, BothForwardKeysFromTheStartDriveTowardLargerX) {
    RobotWorld w = freeWorld();
    w.advance(STEP, heldDriveKeys("uo"));
    EXPECT_GT(w.leftWheel.x, 1.5f);
    EXPECT_GT(w.rightWheel.x, 1.5f);
    // forward at the start is (0.06, 0): each wheel moves 0.027 x 0.1 x 0.06.
    EXPECT_NEAR(w.leftWheel.x - 1.5, 0.027 * 0.1 * 0.06, 1e-7);
    EXPECT_NEAR(w.rightWheel.x - 1.5, 0.027 * 0.1 * 0.06, 1e-7);
}

// Even a speed at the limit moves a wheel by at most a tenth of the axle length per step.
TEST(DriveTest, ALongStepMovesAWheelByATenthOfTheAxleAtMost) {
    RobotWorld w = freeWorld();
    w.advance(1.0, heldDriveKeys("ul"));
    EXPECT_EQ(w.leftSpeed, 1.0f);
    EXPECT_EQ(w.rightSpeed, -1.0f);
    EXPECT_NEAR(w.leftWheel.x - 1.5, 0.1 * 0.06, 1e-7);
    EXPECT_NEAR(w.rightWheel.x - 1.5, -0.1 * 0.06, 1e-7);
}

// A wheel's move and the pull toward the rest length are two sums, each rounded to float when it
// is stored. Kept in double across both (as an optimiser may do), the right wheel's y comes out
// one float step lower here.
TEST(DriveTest, EachWheelMoveIsRoundedToFloatBeforeThePull) {
    RobotWorld w = freeWorld();
    w.leftWheel = {0x1.13f2ccp+1f, 0x1.8ccc6cp+0f, 0.0f};
    w.rightWheel = {0x1.13bdbcp+1f, 0x1.733394p+0f, 0.0f};
    w.advance(STEP, heldDriveKeys("ul"));
    EXPECT_TRUE(sameBits(w.leftWheel, {0x1.13fba4p+1f, 0x1.8ccc14p+0f, 0.0f}));
    EXPECT_TRUE(sameBits(w.rightWheel, {0x1.13b4e4p+1f, 0x1.7333ecp+0f, 0.0f}))
        << std::hexfloat << w.rightWheel.x << ", " << w.rightWheel.y;
}

TEST(DriveTest, TheClockAddsEachStepLength) {
    RobotWorld w = freeWorld();
    double expected = 0.0;
    for (double dt : {STEP, 0.25, 0.0, 1e-3, STEP, 2.0}) {
        w.advance(dt, DriveKeys{});
        expected = expected + dt;
        EXPECT_EQ(w.time, expected);
    }
}

// Coincident wheels have no direction: the step stays finite and every sample of the fan and
// of the axle sweep lies in the wheels' own cell. Over blocked ground the samples beyond the
// wheels see that cell blocked (MARK_OBSTACLE) and every step collides.
TEST(DriveTest, AZeroAxleStaysFiniteAndSensesOnlyItsOwnCell) {
    struct Case {
        const char* name;
        unsigned char ground;
        std::uint8_t mark;
        const char* output;
    };
    const Case cases[] = {
        {"free ground", 0, MARK_ROBOT, ""},
        {"blocked ground", 255, MARK_OBSTACLE, "COLLISION DETECTED!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RobotWorld w = MapPainter(600, 600, c.ground).build();
        w.leftWheel = {1.5f, 1.5f, 0.0f};
        w.rightWheel = w.leftWheel;
        w.leftSpeed = 0.7f;
        w.rightSpeed = -0.3f;
        for (int i = 0; i < 5; ++i) {
            testing::internal::CaptureStdout();
            w.advance(STEP, heldDriveKeys("uo"));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << "step " << i;
            for (const Vec3& wheel : {w.leftWheel, w.rightWheel}) {
                ASSERT_TRUE(std::isfinite(wheel.x) && std::isfinite(wheel.y) &&
                            std::isfinite(wheel.z))
                    << "step " << i;
            }
            ASSERT_TRUE(std::isfinite(w.leftSpeed) && std::isfinite(w.rightSpeed)) << "step " << i;
        }
        EXPECT_TRUE(sameBits(w.leftWheel, {1.5f, 1.5f, 0.0f}));
        EXPECT_TRUE(sameBits(w.rightWheel, {1.5f, 1.5f, 0.0f}));
        const Cell cell = w.view().cellOf(1.5f, 1.5f);
        for (int row = 0; row < w.known.height; ++row)
            for (int column = 0; column < w.known.width; ++column)
                if (column != cell.column || row != cell.row) {
                    ASSERT_EQ(w.known.at(column, row), MARK_UNKNOWN) << column << ", " << row;
                }
        EXPECT_EQ(w.known.at(cell.column, cell.row), c.mark);
    }
}

}  // namespace
