#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

#include "tests/held_keys.h"
#include "tests/map_painter.h"
#include "tests/world_checks.h"
#include "world/robot_world.h"

namespace {

const double PI = std::acos(-1.0);

RobotWorld freeWorld() {
    return MapPainter(600, 600, 0).build();
}

double axleLength(const RobotWorld& w) {
    return lengthOf(difference(w.rightWheel, w.leftWheel));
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
        EXPECT_NEAR(w.axleMidpoint().y, 1.5, 1e-6);
        EXPECT_EQ(w.leftSpeed, 0.0f);
        EXPECT_EQ(w.rightSpeed, 0.0f);
        w.advance(STEP_SECONDS, none);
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
    w.advance(STEP_SECONDS, u);
    EXPECT_NEAR(w.leftSpeed, 0.027, 1e-6);
    EXPECT_EQ(w.rightSpeed, 0.0f);
    for (int i = 1; i < 100; ++i) {
        const float before = w.leftSpeed;
        w.advance(STEP_SECONDS, u);
        ASSERT_GT(w.leftSpeed, before) << "step " << i;
        ASSERT_LT(w.leftSpeed, 0.27 + 1e-6) << "step " << i;
    }
    EXPECT_NEAR(w.leftSpeed, 0.27, 1e-5);

    const DriveKeys none;
    for (int i = 0; i < 10; ++i) {
        const float before = w.leftSpeed;
        w.advance(STEP_SECONDS, none);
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
        {"no key damps", "-", STEP_SECONDS, 0.5f, -0.25f, 0.45, -0.225},
        {"u and j cancel", "uj", STEP_SECONDS, 0.5f, 0.0f, 0.45, 0.0},
        {"o and l cancel", "ol", STEP_SECONDS, 0.0f, -0.5f, 0.0, -0.45},
        {"all four cancel", "ujol", 0.2, 0.3f, 0.2f, 0.27, 0.18},
        {"u alone", "u", STEP_SECONDS, 0.1f, 0.1f, 0.117, 0.09},
        {"j alone", "j", STEP_SECONDS, 0.1f, 0.1f, 0.063, 0.09},
        {"o alone", "o", STEP_SECONDS, 0.1f, 0.1f, 0.09, 0.117},
        {"l alone", "l", STEP_SECONDS, 0.1f, 0.1f, 0.09, 0.063},
        {"u at dt 1 reaches the upper limit", "u", 1.0, 0.0f, 0.0f, 1.0, 0.0},
        {"j at dt 1 reaches the lower limit", "j", 1.0, 0.0f, 0.0f, -1.0, 0.0},
        {"o and l at dt 1", "ol", 1.0, 0.0f, 0.0f, 0.0, 0.0},
        {"o at dt 1 from the lower limit", "o", 1.0, 0.0f, -1.0f, 0.0, 1.0},
        {"l at dt 1 from the upper limit", "l", 1.0, 0.0f, 1.0f, 0.0, -1.0},
        {"damping from the limits", "-", STEP_SECONDS, 1.0f, -1.0f, 0.9, -0.9},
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

// Among held key codes only u, j, o and l drive: every other code held, upper case included,
// holds no key, and each letter held holds its own key alone.
TEST(DriveKeysTest, OnlyTheFourLettersAmongHeldCodesDrive) {
    std::uint8_t others[256];
    for (std::uint8_t& held : others) held = 1;
    for (unsigned char key : {'u', 'j', 'o', 'l'}) others[key] = 0;
    EXPECT_EQ(DriveKeys::heldIn(others), DriveKeys());
    const struct {
        unsigned char letter;
        DriveKeys::Key key;
    } letters[] = {{'u', DriveKeys::LEFT_FASTER},
                   {'j', DriveKeys::LEFT_SLOWER},
                   {'o', DriveKeys::RIGHT_FASTER},
                   {'l', DriveKeys::RIGHT_SLOWER}};
    for (const auto& l : letters) {
        std::uint8_t table[256] = {};
        table[l.letter] = 1;
        EXPECT_EQ(DriveKeys::heldIn(table), DriveKeys(l.key)) << l.letter;
    }
}

// A word of letters reads as its set and the set writes back in the order u, j, o, l; anything
// else is refused with what is wrong, an unknown byte as it is.
TEST(DriveKeysTest, KeysReadAndWriteBack) {
    struct Case {
        const char* word;
        unsigned keys;
        const char* written;
    };
    const Case cases[] = {
        {"-", 0, "-"},
        {"u", DriveKeys::LEFT_FASTER, "u"},
        {"j", DriveKeys::LEFT_SLOWER, "j"},
        {"o", DriveKeys::RIGHT_FASTER, "o"},
        {"l", DriveKeys::RIGHT_SLOWER, "l"},
        {"ou", DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_FASTER, "uo"},
        {"ljou", 15, "ujol"},
        {"uu", DriveKeys::LEFT_FASTER, "u"},
    };
    for (const Case& c : cases) {
        DriveKeys keys(6);
        EXPECT_EQ(DriveKeys::parse(c.word, keys), "") << c.word;
        EXPECT_EQ(keys.bits(), c.keys) << c.word;
        EXPECT_EQ(keys.word(), c.written) << c.word;
    }
    struct Bad {
        std::string word;
        std::string problem;
    };
    const Bad bad[] = {
        {"", "no keys (\"-\" holds none)"},
        {"U", "unknown key 'U' (the keys are u, j, o, l)"},
        {"uw", "unknown key 'w' (the keys are u, j, o, l)"},
        {"--", "unknown key '-' (the keys are u, j, o, l)"},
        {"u-", "unknown key '-' (the keys are u, j, o, l)"},
        {std::string("u\x01", 2), std::string("unknown key '\x01' (the keys are u, j, o, l)")},
    };
    for (const Bad& b : bad) {
        DriveKeys keys(15);
        EXPECT_EQ(DriveKeys::parse(b.word, keys), b.problem) << b.word;
        EXPECT_EQ(keys, DriveKeys()) << b.word;
    }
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
        const Vec2 start = w.axleMidpoint();
        const double headingBefore = heading(w);
        w.advance(STEP_SECONDS, DriveKeys{});
        const double advance = 0.45 * 0.1;
        EXPECT_NEAR(w.axleMidpoint().x - start.x, -axle.y * advance, 1e-6);
        EXPECT_NEAR(w.axleMidpoint().y - start.y, axle.x * advance, 1e-6);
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
            const Vec2 start = w.axleMidpoint();
            const double headingBefore = heading(w);
            w.advance(STEP_SECONDS, DriveKeys{});
            EXPECT_NEAR(w.axleMidpoint().x, start.x, 1e-6);
            EXPECT_NEAR(w.axleMidpoint().y, start.y, 1e-6);
            EXPECT_NEAR(std::remainder(heading(w) - headingBefore, 2 * PI), c.turn, 1e-5);
        }
    }
}

TEST(DriveTest, BothForwardKeysFromTheStartDriveTowardLargerX) {
    RobotWorld w = freeWorld();
    w.advance(STEP_SECONDS, heldDriveKeys("uo"));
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
    w.advance(STEP_SECONDS, heldDriveKeys("ul"));
    EXPECT_TRUE(sameBits(w.leftWheel, {0x1.13fba4p+1f, 0x1.8ccc14p+0f, 0.0f}));
    EXPECT_TRUE(sameBits(w.rightWheel, {0x1.13b4e4p+1f, 0x1.7333ecp+0f, 0.0f}))
        << std::hexfloat << w.rightWheel.x << ", " << w.rightWheel.y;
}

TEST(DriveTest, TheClockAddsEachStepLength) {
    RobotWorld w = freeWorld();
    double expected = 0.0;
    for (double dt : {double(STEP_SECONDS), 0.25, 0.0, 1e-3, double(STEP_SECONDS), 2.0}) {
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
        {"blocked ground", 255, MARK_OBSTACLE, "collided"},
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
            const bool collided = w.advance(STEP_SECONDS, heldDriveKeys("uo"));
            EXPECT_EQ(testing::internal::GetCapturedStdout() + (collided ? "collided" : ""),
                      c.output)
                << "step " << i;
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
