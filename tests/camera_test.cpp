/*
 * Checks how mouse drags, levelling and fly keys move the program's global camera, by calling the
 * input callbacks directly and comparing the resulting axes with closed-form angles and
 * directions. A typical test presses to set the reference position, reports a motion that turns
 * the view, calls level() as the frame loop does, then measures the frame with the helpers below.
 * The camera, key table and last mouse position are globals, so the fixture resets them around
 * each test. Bitwise comparisons are used where a state must stay untouched or the order of
 * rounding matters, tolerances where rounding is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "app/camera.h"
#include "app/input.h"
#include "tests/world_checks.h"

namespace {

// Bounds both lengths and angles in radians; it leaves room for the rounding of the float axes,
// whose steps near 1 are about 1e-7.
constexpr double TOLERANCE = 1e-6;

// Widening one factor of each product makes the whole sum run in double, so the checks add no
// float rounding of their own.
double dot(const Vec3& a, const Vec3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Vec3 viewOf(const CameraState& cam) {
    return {-cam.back.x, -cam.back.y, -cam.back.z};
}

// The angle between two unit directions, accurate for small angles too.
double angleBetween(const Vec3& a, const Vec3& b) {
    // The cross length and the dot product are the sine and cosine scaled by the same two lengths,
    // so the scale cancels. The result lies between 0 and pi and has no sign: a turn the wrong way
    // gives the same angle, so direction has to be checked separately.
    return std::atan2(lengthOf(cross(a, b)), dot(a, b));
}

bool sameFrame(const CameraState& a, const CameraState& b) {
    // Compares bits rather than values because the refused frames further down include NaN, which
    // never equals itself under ==.
    return sameBits(a.right, b.right) && sameBits(a.up, b.up) && sameBits(a.back, b.back) &&
           sameBits(a.eye, b.eye);
}

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, double tolerance) {
    const double distance = lengthOf(difference(actual, expected));
    // A NaN distance fails this comparison and so falls through to the failure message instead of
    // passing.
    if (distance <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is " << distance
           << " from (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Unit axes, mutually perpendicular, and right-handed in all three cyclic orders.
::testing::AssertionResult orthonormal(const CameraState& cam) {
    const Vec3* axes[] = {&cam.right, &cam.up, &cam.back};
    const char* names[] = {"right", "up", "back"};
    for (int i = 0; i < 3; ++i) {
        const double length = lengthOf(*axes[i]);
        // Written as a negated <= so that a NaN length is reported too; a plain > would be false
        // for NaN and let it through.
        if (!(std::fabs(length - 1.0) <= TOLERANCE))
            return ::testing::AssertionFailure() << names[i] << " has length " << length;
        // The indices wrap round, giving right x up = back, up x back = right and back x right =
        // up. A mirrored frame would pass the length and dot checks but fail here.
        const Vec3& next = *axes[(i + 1) % 3];
        const Vec3& third = *axes[(i + 2) % 3];
        if (!(std::fabs(dot(*axes[i], next)) <= TOLERANCE))
            return ::testing::AssertionFailure()
                   << names[i] << " . " << names[(i + 1) % 3] << " = " << dot(*axes[i], next);
        ::testing::AssertionResult handed = near(cross(*axes[i], next), third, 2 * TOLERANCE);
        if (!handed)
            return ::testing::AssertionFailure()
                   << names[i] << " x " << names[(i + 1) % 3] << " is not " << names[(i + 2) % 3]
                   << ": " << handed.message();
    }
    return ::testing::AssertionSuccess();
}

// Every test starts from the program's initial input and camera state.
class CameraTest : public ::testing::Test {
  protected:
    // Resetting on both sides keeps a test from inheriting held keys or a turned camera, and from
    // leaving them behind for others in the same process.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        camera = CameraState{};
        // The eye is set by hand to the expected start position; the axes come from the defaults
        // of CameraState, looking straight down with right = +x and up = +y.
        camera.eye = {1.5f, 1.5f, 1.5f};
        keyDown = KeyTable{};
        lastMouseX = 0;
        lastMouseY = 0;
    }

    // One drag report from a press at (x, y) to (x + dx, y + dy).
    static void drag(int dx, int dy, int x = 400, int y = 300) {
        // The press only records (x, y), so the motion is measured from there and not from
        // wherever the previous drag ended. Without it the turn would depend on earlier reports.
        onMouseButton(0, 0, x, y);
        onMouseMotion(x + dx, y + dy);
    }
};

TEST_F(CameraTest, LevellingLeavesTheInitialAxesExactly) {
    // EXPECT_EQ allows no rounding error here, so levelling an already level frame must not drift;
    // it does treat -0 and 0 as equal.
    camera.level();
    EXPECT_EQ(camera.right.x, 1.0f);
    EXPECT_EQ(camera.right.y, 0.0f);
    EXPECT_EQ(camera.right.z, 0.0f);
    EXPECT_EQ(camera.up.x, 0.0f);
    EXPECT_EQ(camera.up.y, 1.0f);
    EXPECT_EQ(camera.up.z, 0.0f);
    EXPECT_EQ(camera.back.x, 0.0f);
    EXPECT_EQ(camera.back.y, 0.0f);
    EXPECT_EQ(camera.back.z, 1.0f);
}

// The frame loop's rhythm: any number of drag reports between frames, a levelling every frame.
TEST_F(CameraTest, RandomDragsKeepTheFrameOrthonormalAndLevelled) {
    // The fixed seed makes a failing frame number repeatable with the same standard library.
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delta(-60, 60);
    std::uniform_int_distribution<int> reports(0, 4);
    onMouseButton(0, 0, 500, 350);
    for (int frame = 0; frame < 400; ++frame) {
        for (int n = reports(random); n > 0; --n) {
            // Each report is placed relative to the last recorded position, so the drawn deltas
            // are exactly the pixels the camera sees, without a new press.
            onMouseMotion(lastMouseX + delta(random), lastMouseY + delta(random));
            ASSERT_TRUE(orthonormal(camera)) << "after a drag in frame " << frame;
        }
        camera.level();
        ASSERT_TRUE(orthonormal(camera)) << "after levelling frame " << frame;
        // A level frame is one whose right axis has no z part; drags may tilt it between
        // levellings.
        ASSERT_NEAR(camera.right.z, 0.0, TOLERANCE) << "frame " << frame;
    }
}

TEST_F(CameraTest, LookingDownHorizontalDragsAreUndoneByLevellingVerticalOnesAreNot) {
    drag(30, 0);
    // 30 pixels turn the view by atan(0.3), about 0.29 radians, so this proves the drag did
    // something before levelling undoes it.
    EXPECT_GT(angleBetween(viewOf(camera), {0.0f, 0.0f, -1.0f}), 0.2);
    camera.level();
    EXPECT_TRUE(near(camera.right, {1.0f, 0.0f, 0.0f}, TOLERANCE));
    EXPECT_TRUE(near(camera.up, {0.0f, 1.0f, 0.0f}, TOLERANCE));
    EXPECT_TRUE(near(camera.back, {0.0f, 0.0f, 1.0f}, TOLERANCE));

    // A vertical drag turns about right, which stays horizontal, so levelling finds nothing to
    // correct and the tilt survives.
    drag(0, 30);
    const Vec3 tilted = viewOf(camera);
    camera.level();
    EXPECT_TRUE(near(viewOf(camera), tilted, TOLERANCE));
    EXPECT_NEAR(angleBetween(viewOf(camera), {0.0f, 0.0f, -1.0f}), std::atan(0.3), TOLERANCE);
}

TEST_F(CameraTest, AtTheHorizonHorizontalDragsTurnTheViewAndLevellingKeepsTheTurn) {
    // Two drags of 100 pixels tilt by atan(1) each: from straight down to the horizon, facing +y.
    drag(0, 100);
    camera.level();
    drag(0, 100);
    camera.level();
    ASSERT_TRUE(near(viewOf(camera), {0.0f, 1.0f, 0.0f}, TOLERANCE));
    ASSERT_TRUE(near(camera.up, {0.0f, 0.0f, 1.0f}, TOLERANCE));

    // Dragging right turns the view left, toward -right = -x, by atan(1).
    drag(100, 0);
    camera.level();
    // The old view +y plus a nudge of -1 along right gives (-1, 1, 0), which normalises to
    // components of sqrt(0.5).
    const float half = float(std::sqrt(0.5));
    EXPECT_TRUE(near(viewOf(camera), {-half, half, 0.0f}, TOLERANCE));
    EXPECT_TRUE(near(camera.right, {half, half, 0.0f}, TOLERANCE));
    EXPECT_TRUE(near(camera.up, {0.0f, 0.0f, 1.0f}, TOLERANCE));
}

// One report of n pixels turns the view by atan(0.01 n); the scene follows the pointer, so the
// view moves against a horizontal drag (dx > 0 toward -right) and with a vertical one (dy > 0
// toward up, the top of the screen).
TEST_F(CameraTest, ADragReportTurnsTheViewByTheArcTangentOfItsPixels) {
    struct Case {
        int dx, dy;
    };
    const Case cases[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {7, 0}, {0, -13}};
    for (const Case& c : cases) {
        for (bool fromTiltedPose : {false, true}) {
            // Both starting poses are built from the initial state, so no case depends on the turn
            // left by the one before.
            reset();
            if (fromTiltedPose) {
                drag(25, -40);
                camera.level();
                drag(-15, 0);
                camera.level();
            }
            const CameraState before = camera;
            drag(c.dx, c.dy, 123, 456);
            const Vec3 view = viewOf(camera);
            // Each case moves along one axis only, so the nonzero component is the whole drag.
            const int pixels = c.dx != 0 ? c.dx : c.dy;
            SCOPED_TRACE(::testing::Message()
                         << "dx " << c.dx << " dy " << c.dy << " tilted " << fromTiltedPose);
            EXPECT_NEAR(angleBetween(viewOf(before), view), std::atan(0.01 * std::abs(pixels)),
                        TOLERANCE);
            // The sine keeps the sign of the drag, which the angle above loses. For dy = -13 it is
            // about -0.129, so the view must move away from the old up; for dx = 7 its negation,
            // about -0.070, is expected along the old right.
            const double sine = std::sin(std::atan(0.01 * pixels));
            EXPECT_NEAR(dot(view, before.right), c.dx != 0 ? -sine : 0.0, TOLERANCE);
            EXPECT_NEAR(dot(view, before.up), c.dy != 0 ? sine : 0.0, TOLERANCE);
            EXPECT_EQ(lastMouseX, 123 + c.dx);
            EXPECT_EQ(lastMouseY, 456 + c.dy);
        }
    }
}

// Both nudges are made before the one rebuild: from any frame a report turns the view to
// view + a right + b up (normalised), with a = -0.01 dx and b = 0.01 dy.
TEST_F(CameraTest, ADiagonalReportNudgesBothAxesBeforeOneRebuild) {
    drag(-20, 35);
    camera.level();
    drag(45, 0);
    camera.level();
    const int reports[][2] = {{30, 40}, {-25, 10}, {7, -60}, {-100, -100}};
    for (const auto& report : reports) {
        const CameraState before = camera;
        drag(report[0], report[1]);
        // The constant is taken as the float 0.01f widened to double, which differs slightly from
        // the double 0.01.
        const double a = report[0] * -double(0.01f);
        const double b = report[1] * double(0.01f);
        const Vec3 v = viewOf(before);
        // For the report {30, 40} the nudges are a = -0.3 and b = 0.4, so the sum has length
        // sqrt(1.25), about 1.118, and must be scaled back to a unit direction before comparing.
        const Vec3 nudged{float(v.x + a * before.right.x + b * before.up.x),
                          float(v.y + a * before.right.y + b * before.up.y),
                          float(v.z + a * before.right.z + b * before.up.z)};
        EXPECT_TRUE(near(viewOf(camera), scaled(nudged, 1.0 / lengthOf(nudged)), TOLERANCE))
            << report[0] << ", " << report[1];
        EXPECT_TRUE(orthonormal(camera));
        camera.level();
    }
}

// Pitch is not limited: dragging on vertically carries the view through straight down and
// beyond, upside down, and levelling keeps `right` where the yaw put it.
TEST_F(CameraTest, VerticalDragsPastStraightDownKeepRightHorizontal) {
    drag(0, -50);
    camera.level();
    drag(40, 0);
    camera.level();
    const Vec3 yawedRight = camera.right;
    ASSERT_NEAR(yawedRight.z, 0.0, TOLERANCE);
    // Makes sure the yaw survived levelling; with right still on the x axis the later check would
    // not show that a turned right is kept.
    ASSERT_GT(std::fabs(yawedRight.y), 0.1);

    double lowestViewZ = 0.0;
    bool wasUpsideDown = false;
    // 70 steps of atan(0.1) add up to about 6.98 radians, more than a full turn, so the view is
    // certain to pass both straight down and upside down.
    for (int frame = 0; frame < 70; ++frame) {
        const Vec3 before = viewOf(camera);
        drag(0, 10);
        camera.level();
        ASSERT_TRUE(orthonormal(camera)) << "frame " << frame;
        // The looser 1e-5 allows for rounding that builds up over the 70 rebuilds.
        ASSERT_TRUE(near(camera.right, yawedRight, 1e-5)) << "frame " << frame;
        ASSERT_NEAR(angleBetween(before, viewOf(camera)), std::atan(0.1), 1e-5)
            << "frame " << frame;
        lowestViewZ = std::min(lowestViewZ, double(viewOf(camera).z));
        wasUpsideDown = wasUpsideDown || camera.up.z < -0.5;
    }
    EXPECT_LT(lowestViewZ, -0.99);
    EXPECT_TRUE(wasUpsideDown);
}

TEST_F(CameraTest, MousePressesAndReleasesOnlyRecordThePosition) {
    drag(20, -10);
    camera.level();
    struct Case {
        int button, state, x, y;
    };
    // The cases mix buttons, both press and release states, and positions outside the window such
    // as x = -5, since all of them must only move the reference point.
    const Case cases[] = {{0, 0, 10, 20}, {0, 1, 999, 0}, {1, 0, -5, 700}, {2, 1, 640, 480}};
    for (const Case& c : cases) {
        const CameraState before = camera;
        onMouseButton(c.button, c.state, c.x, c.y);
        EXPECT_EQ(lastMouseX, c.x);
        EXPECT_EQ(lastMouseY, c.y);
        EXPECT_TRUE(sameFrame(camera, before)) << "button " << c.button << " state " << c.state;

        // A report at the recorded position turns nothing; the next one is measured from it.
        onMouseMotion(c.x, c.y);
        // Only near equality is asked for here: a report of zero pixels may still rebuild the axes
        // and round them, whereas the press above must leave every bit alone.
        EXPECT_TRUE(near(camera.right, before.right, TOLERANCE));
        EXPECT_TRUE(near(camera.up, before.up, TOLERANCE));
        EXPECT_TRUE(near(camera.back, before.back, TOLERANCE));
        onMouseMotion(c.x + 1, c.y);
        EXPECT_NEAR(angleBetween(viewOf(before), viewOf(camera)), std::atan(0.01), TOLERANCE);
    }
}

TEST_F(CameraTest, MotionAtTheStartPositionTurnsNothing) {
    // After the reset the last position is (0, 0), so this report has zero length even though no
    // press came first.
    onMouseMotion(0, 0);
    EXPECT_TRUE(
        sameFrame(camera, CameraState{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 1.5f, 1.5f}}));
}

// Frames with a zero, parallel or non-finite axis are refused whole: the axes stay as they were.
TEST_F(CameraTest, OrthonormalizeRefusesDegenerateFrames) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vec3 right, up, back;
    };
    const Case cases[] = {
        {"zero up", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {"zero right", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"right parallel to up", {0, 2, 0}, {0, 1, 0}, {0, 0, 1}},
        {"right opposite to up", {0, -1, 0}, {0, 3, 0}, {1, 0, 0}},
        {"not-a-number in up", {1, 0, 0}, {0, nan, 0}, {0, 0, 1}},
        {"not-a-number in right", {nan, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"infinite up", {1, 0, 0}, {0, inf, 0}, {0, 0, 1}},
        {"infinite right", {inf, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        CameraState cam;
        cam.right = c.right;
        cam.up = c.up;
        cam.back = c.back;
        const CameraState before = cam;
        // The false return and the untouched frame belong together: a caller can carry on with the
        // old axes after a refusal.
        EXPECT_FALSE(cam.orthonormalize()) << c.name;
        EXPECT_TRUE(sameFrame(cam, before)) << c.name;
    }
}

TEST_F(CameraTest, DegenerateTurnsKeepTheLastGoodFrameAndLaterDragsWork) {
    drag(-35, 45);
    camera.level();
    const CameraState good = camera;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite but far beyond the float range, so it stands for amounts that only break
    // down during the arithmetic.
    const double amounts[][2] = {{nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {1e300, 0}, {0, 1e300}};
    for (const auto& amount : amounts) {
        // Taken afresh in each round because the levelling below may round the axes; the refused
        // turn itself must change no bit.
        const CameraState last = camera;
        camera.rotate(amount[0], amount[1]);
        EXPECT_TRUE(sameFrame(camera, last)) << amount[0] << ", " << amount[1];
        // The frame loop levels in between; the view stays where it was.
        camera.level();
        EXPECT_TRUE(near(camera.back, good.back, TOLERANCE));
    }
    drag(1, 0);
    EXPECT_NEAR(angleBetween(viewOf(good), viewOf(camera)), std::atan(0.01), TOLERANCE);
    EXPECT_TRUE(orthonormal(camera));
}

TEST_F(CameraTest, LevellingAFrameWithAVerticalRightKeepsItUntilADragTiltsIt) {
    // right straight up has no horizontal part to level toward.
    camera.right = {0, 0, 1};
    camera.up = {1, 0, 0};
    camera.back = {0, 1, 0};
    const CameraState vertical = camera;
    camera.level();
    EXPECT_TRUE(sameFrame(camera, vertical));

    // Tilting by atan(0.2) gives right a horizontal part of about 0.196, enough for levelling to
    // have a direction again.
    drag(20, 0);
    camera.level();
    EXPECT_TRUE(orthonormal(camera));
    EXPECT_NEAR(camera.right.z, 0.0, TOLERANCE);
}

TEST_F(CameraTest, LevellingRebuildsAZeroUpFromBackAndRight) {
    // The other two axes still fix the frame: back x right = (0, 0, 1) x (1, 0, 0) = (0, 1, 0),
    // the up expected below.
    camera.up = {0, 0, 0};
    camera.level();
    EXPECT_TRUE(near(camera.up, {0, 1, 0}, TOLERANCE));
    drag(0, 5);
    EXPECT_NEAR(angleBetween(viewOf(camera), {0, 0, -1}), std::atan(0.05), TOLERANCE);
}

TEST_F(CameraTest, EachHeldFlyKeyMovesTheEyeAlongItsAxis) {
    // Looking straight down, forward is -z: "w" descends.
    const double motionStep = 0.0375;
    // The eye moves half the motion step per call: 0.0375 gives 0.01875.
    const float h = float(motionStep * 0.5);
    struct Case {
        unsigned char key;
        Vec3 displacement;
    };
    const Case cases[] = {
        {'w', {0, 0, -h}}, {'s', {0, 0, h}}, {'a', {-h, 0, 0}}, {'d', {h, 0, 0}},
        {'W', {0, 0, 0}},  {'S', {0, 0, 0}}, {'A', {0, 0, 0}},  {'D', {0, 0, 0}},
    };
    for (const Case& c : cases) {
        reset();
        onKeyDown(c.key, 0, 0);
        moveCamera(camera, motionStep, keyDown);
        const Vec3 expected{1.5f + c.displacement.x, 1.5f + c.displacement.y,
                            1.5f + c.displacement.z};
        // 1e-7 is below the float spacing of about 1.2e-7 at 1.5, so only the rounding of one
        // addition is tolerated. The upper-case keys expect no displacement.
        EXPECT_TRUE(near(camera.eye, expected, 1e-7)) << "key " << c.key;
        EXPECT_TRUE(sameBits(camera.back, {0, 0, 1}));
        onKeyUp(c.key, 0, 0);
        const Vec3 stopped = camera.eye;
        moveCamera(camera, motionStep, keyDown);
        // Once the key is released a further call must leave the eye bit for bit where it stopped.
        EXPECT_TRUE(sameBits(camera.eye, stopped)) << "released " << c.key;
    }
}

TEST_F(CameraTest, AZeroMotionStepMovesNothing) {
    drag(17, -29);
    camera.level();
    // All four keys are held so that each motion is really applied with length zero, rather than
    // skipped for want of a key.
    for (unsigned char key : {'w', 's', 'a', 'd'}) onKeyDown(key, 0, 0);
    const CameraState before = camera;
    moveCamera(camera, 0.0, keyDown);
    EXPECT_TRUE(sameFrame(camera, before));
}

// Opposite keys held together are both applied, one after the other, each rounded to float.
TEST_F(CameraTest, OppositeFlyKeysApplyBothMotionsInTurn) {
    drag(33, 71);
    camera.level();
    const double motionStep = 0.0173;
    const double step = motionStep * 0.5;
    struct Case {
        unsigned char first, second;
        Vec3 axis;
    };
    const Case cases[] = {{'w', 's', camera.back}, {'a', 'd', camera.right}};
    for (const Case& c : cases) {
        camera.eye = {0.25f, 2.75f, 1.125f};
        const Vec3 start = camera.eye;
        // Clears the pair held in the previous round; otherwise w and s would still act while a
        // and d are tested.
        keyDown = KeyTable{};
        onKeyDown(c.first, 0, 0);
        onKeyDown(c.second, 0, 0);
        moveCamera(camera, motionStep, keyDown);
        // In both pairs the first key moves against its axis and the second along it. Storing the
        // halfway point as float repeats the rounding of two separate moves; cancelling the keys
        // beforehand could give different last bits.
        const Vec3 once{float(start.x - c.axis.x * step), float(start.y - c.axis.y * step),
                        float(start.z - c.axis.z * step)};
        const Vec3 twice{float(once.x + c.axis.x * step), float(once.y + c.axis.y * step),
                         float(once.z + c.axis.z * step)};
        EXPECT_TRUE(sameBits(camera.eye, twice)) << c.first << c.second;
        EXPECT_TRUE(near(camera.eye, start, 1e-6)) << c.first << c.second;
    }
}

}  // namespace
