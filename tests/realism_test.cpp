// Noise, slip and walls that hold: every draw a pure function of where it is made, noise that
// changes only what the controller is told, slip that changes the track, and walls that stop the
// robot for good.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/determinism.h"
#include "tests/held_keys.h"
#include "tests/map_painter.h"
#include "world/realism.h"
#include "world/step_draws.h"

namespace {

// Everything on at once, as the benchmark and the pinned hash run it.
Realism allOn(std::uint64_t seed) {
    Realism realism;
    realism.rangeSigma = 0.01;
    realism.rangeProportional = 0.1;
    realism.odometrySigma = 0.05;
    realism.slipSigma = 0.1;
    realism.seed = seed;
    return realism;
}

RobotWorld bundledWorld(const Realism& realism) {
    RobotWorld world{SensorImage(ROBOTNAV_SOURCE_DIR "/maps/sensors.jpg")};
    world.realism = realism;
    return world;
}

// The told ranges and wheels hashed with the world's state: what a controller hears, and where.
std::uint64_t toldHash(const RobotWorld& world) {
    Fnv1a hash;
    hash.addBits(worldStateHash(world));
    for (const double range : world.toldRanges()) hash.addBits(range);
    for (const Vec3& wheel : {world.toldLeftWheel(), world.toldRightWheel()}) {
        hash.addBits(wheel.x);
        hash.addBits(wheel.y);
    }
    return hash.value();
}

TEST(StepDraws, EachDrawIsAPureFunctionOfSeedStepRobotAndIndex) {
    const std::uint64_t base = StepDraws(7, 100, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 5);
    // Made again, in any order, the same; any one coordinate changed, another.
    EXPECT_EQ(StepDraws(7, 100, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 5), base);
    const std::uint64_t others[] = {
        StepDraws(8, 100, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 5),
        StepDraws(7, 101, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 5),
        StepDraws(7, 100, 1).bits(DrawPurpose::RANGE_GAUSSIAN, 5),
        StepDraws(7, 100, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 6),
        StepDraws(7, 100, 0).bits(DrawPurpose::RANGE_UNIFORM, 5),
        StepDraws(7, 100, 0).bits(DrawPurpose::RANGE_GAUSSIAN, 5, 1),
    };
    for (const std::uint64_t other : others) EXPECT_NE(other, base);
}

TEST(StepDraws, AFansGaussianPairsDrawnAtOnceAreThoseDrawnOneByOne) {
    // Every seed, step and robot draws its own points, a fifth of them drawn again; counts up to
    // the most, odd and even, from any first index, any stride.
    const struct {
        std::uint32_t first, stride;
        int count;
    } batches[] = {
        {0, 2, 67}, {5, 3, 1}, {1, 1, 2}, {7, 2, StepDraws::MAX_GAUSSIAN_PAIRS}, {0, 2, 0}};
    std::uint64_t redrawn = 0;
    for (std::uint64_t seed : {1ULL, 42ULL, ~0ULL})
        for (std::uint64_t step = 0; step < 50; ++step)
            for (const auto& batch : batches) {
                const StepDraws draws(seed, step, std::uint32_t(step % 3));
                double a[StepDraws::MAX_GAUSSIAN_PAIRS], b[StepDraws::MAX_GAUSSIAN_PAIRS];
                draws.gaussianPairs(DrawPurpose::RANGE_GAUSSIAN, batch.first, batch.stride,
                                    batch.count, a, b);
                for (int i = 0; i < batch.count; ++i) {
                    const std::uint32_t index = batch.first + batch.stride * std::uint32_t(i);
                    double first = 0.0, second = 0.0;
                    draws.gaussians(DrawPurpose::RANGE_GAUSSIAN, index, first, second);
                    ASSERT_EQ(std::memcmp(&a[i], &first, sizeof first), 0) << seed << " " << step;
                    ASSERT_EQ(std::memcmp(&b[i], &second, sizeof second), 0) << seed << " " << step;
                    const std::uint64_t word = draws.bits(DrawPurpose::RANGE_GAUSSIAN, index);
                    const double u = double(std::int32_t(word >> 32)) / 2147483648.0;
                    const double v = double(std::int32_t(word)) / 2147483648.0;
                    redrawn += u * u + v * v >= 1.0;
                }
            }
    EXPECT_GT(redrawn, 1000u);
}

TEST(StepDraws, UniformsAndGaussiansHaveTheirDistributions) {
    constexpr int COUNT = 200000;
    double sum = 0.0, squares = 0.0, fourth = 0.0, uniformSum = 0.0;
    double low = 1.0, high = -1.0;
    int beyondTwo = 0;
    for (int i = 0; i < COUNT / 2; ++i) {
        const StepDraws draws(3, std::uint64_t(i), 0);
        double g[2];
        draws.gaussians(DrawPurpose::SLIP, 0, g[0], g[1]);
        for (const double x : g) {
            sum += x;
            squares += x * x;
            fourth += x * x * x * x;
            beyondTwo += std::fabs(x) > 2.0;
        }
        double u[2];
        draws.uniforms(DrawPurpose::RANGE_UNIFORM, 0, u[0], u[1]);
        for (const double x : u) {
            uniformSum += x;
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    EXPECT_NEAR(sum / COUNT, 0.0, 0.01);
    EXPECT_NEAR(squares / COUNT, 1.0, 0.015);
    EXPECT_NEAR(fourth / COUNT, 3.0, 0.1);  // a Gaussian's kurtosis, not a uniform sum's
    EXPECT_NEAR(double(beyondTwo) / COUNT, 0.0455, 0.003);
    EXPECT_NEAR(uniformSum / COUNT, 0.0, 0.01);
    EXPECT_GE(low, -1.0);
    EXPECT_LT(high, 1.0);
    EXPECT_LT(low, -0.999);
    EXPECT_GT(high, 0.999);
}

TEST(StepDraws, ThePortableLogarithmMatchesTheLibrarysClosely) {
    const double values[] = {1.0,
                             0.5,
                             0.70710678118654752,
                             0.7071067811865476,
                             0.999999,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             0.1,
                             0.3};
    for (const double x : values)
        EXPECT_NEAR(portableLog(x), std::log(x), 1e-14 * std::fabs(std::log(x)) + 1e-300) << x;
    for (double x = 1e-6; x < 1.0; x *= 1.37)
        EXPECT_NEAR(portableLog(x), std::log(x), 1e-14 * std::fabs(std::log(x))) << x;
}

// The numbers drawn are part of a run's result: a record replays them, on any machine. This
// pins the bundled map's fixed drive with every noise on, told readings included, with either
// walls; the drive collides in thousands of steps.
TEST(Realism, TheFixedDriveWithAllNoiseEndsInTheKnownState) {
    const struct {
        WallMode walls;
        std::uint64_t expected;
    } cases[] = {{WallMode::SPEC, 0x5dd975b40b5fb8aeULL}, {WallMode::HOLD, 0xdc6dd5953df274dfULL}};
    for (const auto& c : cases) {
        Realism realism = allOn(11);
        realism.walls = c.walls;
        RobotWorld world = bundledWorld(realism);
        int collisions = 0;
        driveTimelineHash(world, collisions);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx",
                      static_cast<unsigned long long>(toldHash(world)));
        std::printf("all noise on, walls %s: %d collided, hash %s\n", wallModeName(c.walls),
                    collisions, text);
        EXPECT_EQ(toldHash(world), c.expected) << wallModeName(c.walls) << ": " << text;
    }
}

TEST(Realism, NoiseChangesWhatIsToldNeverTheWorld) {
    Realism noise = allOn(5);
    noise.slipSigma = 0.0;
    RobotWorld exact = bundledWorld(Realism{});
    RobotWorld noisy = bundledWorld(noise);
    int collisions = 0;
    EXPECT_EQ(driveTimelineHash(noisy, collisions), driveTimelineHash(exact, collisions));
    int differing = 0;
    for (int k = 0; k < FAN_RAY_COUNT; ++k) {
        const double told = noisy.toldRanges()[k];
        EXPECT_GE(told, 0.0);
        EXPECT_LE(told, RAY_BOUND);
        EXPECT_EQ(noisy.rayRanges[k], exact.rayRanges[k]);
        differing += told != noisy.rayRanges[k];
    }
    EXPECT_GT(differing, FAN_RAY_COUNT / 2);
    // After 4000 steps of driving the reported wheels have drifted off the true ones.
    const Vec3 told = noisy.toldLeftWheel();
    EXPECT_GT(std::hypot(double(told.x) - noisy.leftWheel.x, double(told.y) - noisy.leftWheel.y),
              1e-4);
    // Off, the world tells its own.
    EXPECT_EQ(&exact.toldRanges(), &exact.rayRanges);
    EXPECT_EQ(exact.toldLeftWheel().x, exact.leftWheel.x);
}

TEST(Realism, TheRangeNoiseHasItsSigmaAndItsProportionalTerm) {
    // Open floor: every ray runs its full 0.2 and the noise shows below it, clamped above.
    const MapPainter open(200, 200, 0);
    for (const double proportional : {0.0, 0.5}) {
        RobotWorld world = open.build();
        world.realism.rangeSigma = proportional > 0.0 ? 0.0 : 0.02;
        world.realism.rangeProportional = proportional;
        double below = 0.0, squares = 0.0;
        int count = 0;
        for (int n = 0; n < 300; ++n) {
            world.advance(STEP_SECONDS, DriveKeys());
            for (const double told : world.toldRanges()) {
                const double error = told - RAY_BOUND;
                below += error < 0.0;
                squares += error * error;
                ++count;
            }
        }
        // Half the draws are above the range and clamped to it.
        EXPECT_NEAR(below / count, 0.5, 0.02);
        // A half-normal's mean square is sigma^2; PROPORTIONAL x range x U(-1, 1) is uniform
        // over [-0.1, 0.1], whose mean square is 0.1^2 / 3.
        const double expected = proportional > 0.0 ? 0.01 / 3.0 : 0.0004;
        EXPECT_NEAR(squares / (count / 2.0), expected, expected * 0.05);
    }
}

TEST(Realism, OdometryDriftGrowsWithTheDistanceDriven) {
    // A random walk of sigma per unit driven: over distance d its spread is sigma x sqrt(d).
    const MapPainter open(200, 200, 0);
    constexpr int RUNS = 100;
    double squares = 0.0, distance = 0.0;
    for (int seed = 0; seed < RUNS; ++seed) {
        RobotWorld world = open.build();
        world.realism.odometrySigma = 0.1;
        world.realism.seed = std::uint64_t(seed);
        const Vec3 start = world.leftWheel;
        for (int n = 0; n < 300; ++n) world.advance(STEP_SECONDS, heldDriveKeys("uo"));
        const Vec3 told = world.toldLeftWheel();
        squares += std::pow(double(told.x) - world.leftWheel.x, 2) +
                   std::pow(double(told.y) - world.leftWheel.y, 2);
        distance =
            std::hypot(double(world.leftWheel.x) - start.x, double(world.leftWheel.y) - start.y);
    }
    // Two axes, each of variance sigma^2 x d.
    EXPECT_NEAR(squares / RUNS, 2.0 * 0.01 * distance, 2.0 * 0.01 * distance * 0.3);
}

TEST(Realism, SlipChangesTheTrackTheSameWayForTheSameSeed) {
    int collisions = 0;
    RobotWorld exact = bundledWorld(Realism{});
    const std::uint64_t exactHash = driveTimelineHash(exact, collisions);
    Realism slip;
    slip.slipSigma = 0.05;
    slip.seed = 3;
    RobotWorld first = bundledWorld(slip);
    RobotWorld again = bundledWorld(slip);
    slip.seed = 4;
    RobotWorld otherSeed = bundledWorld(slip);
    const std::uint64_t hash = driveTimelineHash(first, collisions);
    EXPECT_NE(hash, exactHash);
    EXPECT_EQ(driveTimelineHash(again, collisions), hash);
    EXPECT_NE(driveTimelineHash(otherSeed, collisions), hash);
}

TEST(Realism, ACopyMadeMidRunGoesOnWithTheSameDraws) {
    RobotWorld world = bundledWorld(allOn(9));
    for (int n = 0; n < 500; ++n) world.advance(STEP_SECONDS, heldDriveKeys("uo"));
    RobotWorld copy = world;
    for (int n = 0; n < 300; ++n) {
        const DriveKeys keys = heldDriveKeys(n % 50 < 20 ? "u" : "uo");
        EXPECT_EQ(world.advance(STEP_SECONDS, keys), copy.advance(STEP_SECONDS, keys));
    }
    EXPECT_EQ(toldHash(copy), toldHash(world));
}

// A robot facing a wall holds both keys for 60 s: the wall across columns 80 to 89 of 120 begins
// at x = 2.0.
TEST(Realism, WallsThatHoldStopTheRobotWhereTheSpecsResponseLetsItCreepThrough) {
    MapPainter walled(120, 120, 0);
    walled.paint(80, 90, 0, 120, 255);
    constexpr double WALL_X = 2.0;
    for (const WallMode mode : {WallMode::SPEC, WallMode::HOLD}) {
        SCOPED_TRACE(wallModeName(mode));
        RobotWorld world = walled.build();
        world.realism.walls = mode;
        long long firstContact = -1;
        std::vector<Vec3> after;  // the left wheel after each step from the first contact on
        long long collisions = 0;
        for (long long n = 0; n < 6000; ++n) {
            const bool collided = world.advance(STEP_SECONDS, heldDriveKeys("uo"));
            collisions += collided;
            if (collided && firstContact < 0) firstContact = n;
            if (firstContact >= 0) after.push_back(world.leftWheel);
        }
        ASSERT_GE(firstContact, 0);
        ASSERT_GT(after.size(), 100u);
        if (mode == WallMode::SPEC) {
            // Every contact zeroes the speeds, the keys speed the wheels up again, and each step
            // gains ground through the wall.
            EXPECT_GT(after.back().x, WALL_X + 0.25);
            continue;
        }
        // The gap left at the contact, less than a step's advance, closes within a few steps;
        // from then on the wheels never move, and never touch the wall.
        for (const Vec3& wheel : after) EXPECT_LT(wheel.x, WALL_X);
        for (std::size_t i = 10; i < after.size(); ++i) {
            ASSERT_EQ(after[i].x, after[10].x) << "step " << firstContact + long(i);
            ASSERT_EQ(after[i].y, after[10].y) << "step " << firstContact + long(i);
        }
        EXPECT_LT(after[10].x - after[0].x, 0.001);
        EXPECT_GE(collisions, (long long)after.size() - 10);
        EXPECT_EQ(world.leftSpeed, 0.0f);
    }
}

}  // namespace
