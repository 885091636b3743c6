// The wide ray against the plain one: on maps of every kind and poses anywhere, on and off the
// map, both must leave the same marks and report the same range, to the bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tests/map_painter.h"
#include "world/float_narrowing.h"
#include "world/robot_world.h"
#include "world/sensor_fan.h"
#include "world/team_view.h"

namespace {

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

// What a fan cast twice leaves, the second time over the marks of the first as a robot at rest
// does: the grid (its counts and the cells it saw first too), the range of every ray each time
// and the team's record of the cells seen.
constexpr int FAN_CASTS = 2;

struct FanResult {
    MarkGrid grid;
    std::array<double, FAN_CASTS * FAN_RAY_COUNT> ranges;
    std::vector<std::uint8_t> seen;
};

// A team about the fan, for robot 1: a robots layer and a record of the cells seen, or none.
struct TeamLayers {
    std::vector<std::uint16_t> robots;
    std::vector<std::uint8_t> covered;
    std::vector<std::uint8_t> seen;
};

template <class CastRay>
FanResult castFan(const RobotWorld& world, const TeamLayers* layers, Vec2 forward, Vec2 axle,
                  CastRay castRay) {
    FanResult result{world.known, {}, layers ? layers->seen : std::vector<std::uint8_t>{}};
    const TeamView team =
        layers ? TeamView{layers->robots.data(), layers->covered.data(), 1, result.seen.data()}
               : TeamView{};
    for (int cast = 0; cast < FAN_CASTS; ++cast)
        for (int k = 0; k < FAN_RAY_COUNT; ++k)
            result.ranges[std::size_t(cast * FAN_RAY_COUNT + k)] =
                castRay(world.view(), result.grid, fanRay(k, forward, axle), team);
    return result;
}

// The first ray, if any, whose marks or range differ, with what each cast gave.
::testing::AssertionResult sameFan(const RobotWorld& world, Vec2 origin, Vec2 forward, Vec2 axle,
                                   const TeamLayers* layers = nullptr) {
    const FanResult plain =
        castFan(world, layers, forward, axle,
                [origin](MapView map, MarkGrid& grid, Vec2 ray, TeamView team) {
                    return castRayPlain(map, grid, origin, ray, IgnoreSamples{}, team);
                });
    const FanResult wide = castFan(world, layers, forward, axle,
                                   [origin](MapView map, MarkGrid& grid, Vec2 ray, TeamView team) {
                                       return castRayWide(map, grid, origin, ray, team);
                                   });
    for (std::size_t k = 0; k < plain.ranges.size(); ++k)
        if (std::memcmp(&plain.ranges[k], &wide.ranges[k], sizeof(double)) != 0)
            return ::testing::AssertionFailure()
                   << "ray " << k % FAN_RAY_COUNT << " of cast " << k / FAN_RAY_COUNT + 1
                   << " ends at " << wide.ranges[k] << ", not " << plain.ranges[k];
    for (std::size_t i = 0; i < plain.grid.cells.size(); ++i)
        if (plain.grid.cells[i] != wide.grid.cells[i])
            return ::testing::AssertionFailure()
                   << "cell (" << i % world.width << ", " << i / world.width << ") holds "
                   << int(wide.grid.cells[i]) << ", not " << int(plain.grid.cells[i]);
    if (!(plain.grid.counts == wide.grid.counts))
        return ::testing::AssertionFailure() << "the counts differ";
    if (plain.grid.newlySeen != wide.grid.newlySeen)
        return ::testing::AssertionFailure() << "the cells seen first differ";
    if (plain.seen != wide.seen)
        return ::testing::AssertionFailure() << "the team's record differs";
    return ::testing::AssertionSuccess();
}

// Blues that matter: free, the grey floors that end a ray after 50 or 13 samples, the last free
// and the first blocked byte, solid.
const unsigned char BLUES[] = {0, 26, 100, 127, 128, 255};

// Every mark at random, as if learnt before.
std::unique_ptr<RobotWorld> withRandomMarks(std::unique_ptr<RobotWorld> world,
                                            std::mt19937& random) {
    const std::uint8_t marks[] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE};
    for (std::uint8_t& mark : world->known.cells) mark = marks[random() % 4];
    return world;
}

// Every cell a blue from BLUES at random, and every mark at random.
std::unique_ptr<RobotWorld> noiseWorld(int width, int height, std::mt19937& random) {
    MapPainter painter(width, height, 0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            painter.paint(column, column + 1, row, row + 1, BLUES[random() % std::size(BLUES)]);
    return withRandomMarks(painter.world(), random);
}

// Open ground with walls of every blue across it, some thinner than a cell's worth of samples.
std::unique_ptr<RobotWorld> wallsWorld(int width, int height, unsigned char ground,
                                       std::mt19937& random) {
    MapPainter painter(width, height, ground);
    for (int wall = 0; wall < 12; ++wall) {
        const int column = int(random() % unsigned(width));
        const int row = int(random() % unsigned(height));
        const int length = 1 + int(random() % unsigned(width / 2 + 1));
        const int thickness = 1 + int(random() % 3u);
        const unsigned char blue = BLUES[random() % std::size(BLUES)];
        if (wall % 2 == 0)
            painter.paint(column, std::min(width, column + length), row,
                          std::min(height, row + thickness), blue);
        else
            painter.paint(column, std::min(width, column + thickness), row,
                          std::min(height, row + length), blue);
    }
    return painter.world();
}

Vec2 unit(double angle) {
    return {float(std::cos(angle)), float(std::sin(angle))};
}

// Fans at random headings from random points of [-0.3, 3.3] squared, so that many rays leave the
// map, and from cell corners and edges of the map, where a coordinate's rounding decides the cell.
TEST(WideRayTest, MatchesThePlainRayOnEveryKindOfMap) {
    if (!wideRaysAvailable()) GTEST_SKIP() << "this processor has no wide rays";
    std::mt19937 random(20261222u);
    struct Case {
        const char* name;
        std::unique_ptr<RobotWorld> world;
    };
    Case cases[] = {
        {"noise 61 x 37", noiseWorld(61, 37, random)},
        {"noise 1 x 1", noiseWorld(1, 1, random)},
        {"noise 3 x 250", noiseWorld(3, 250, random)},
        {"walls 601 x 599 on free ground", wallsWorld(601, 599, 0, random)},
        {"walls 203 x 205 on blue 26", wallsWorld(203, 205, 26, random)},
        {"walls 2999 x 7 on blue 100", wallsWorld(2999, 7, 100, random)},
        {"solid 17 x 9", MapPainter(17, 9, 255).world()},
        {"walls 300 x 300 on free ground, marked at random",
         withRandomMarks(wallsWorld(300, 300, 0, random), random)},
    };
    std::uniform_real_distribution<float> place(-0.3f, 3.3f);
    std::uniform_real_distribution<double> turn(0.0, 6.283185307179586);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RobotWorld& world = *c.world;
        // A team whose robots cover a cell in 50, some of them robot 1 itself, some several.
        const std::uint16_t robots[] = {NO_ROBOT, 1, 2, SEVERAL_ROBOTS};
        TeamLayers team;
        for (std::size_t i = 0; i < world.known.cells.size(); ++i)
            team.robots.push_back(random() % 50 == 0 ? robots[1 + random() % 3] : NO_ROBOT);
        team.covered.assign((world.known.cells.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < team.robots.size(); ++i)
            if (team.robots[i] != NO_ROBOT) setCellBit(team.covered.data(), i);
        team.seen.assign((world.known.cells.size() + 7) / 8, 0);
        for (std::uint8_t& bits : team.seen) bits = std::uint8_t(random() & random());
        for (int pose = 0; pose < 40; ++pose) {
            const Vec2 origin{place(random), place(random)};
            const double heading = turn(random);
            const Vec2 forward = unit(heading);
            const Vec2 axle = unit(heading - 1.5707963267948966);
            ASSERT_TRUE(sameFan(world, origin, forward, axle, pose % 4 == 3 ? &team : nullptr))
                << "from (" << origin.x << ", " << origin.y << ") heading " << heading
                << (pose % 4 == 3 ? " in a team" : "");
        }
        // Corners of cells along the diagonal and along the map's top and right edges, where a
        // coordinate of exactly 3 lies just off the map.
        for (int i = 0; i <= 8; ++i) {
            const float along = float(3.0 * i / 8);
            const Vec2 corners[] = {{along, along}, {WORLD_SIZE, along}, {along, WORLD_SIZE}};
            for (const Vec2& corner : corners)
                for (double heading : {0.0, 0.7853981633974483, 1.5707963267948966, 3.0, 4.0})
                    ASSERT_TRUE(sameFan(world, corner, unit(heading), unit(heading - 1.6)))
                        << "from (" << corner.x << ", " << corner.y << ") heading " << heading;
        }
    }
}

// Poses a robot never takes but a world may be handed: no direction, directions that are not
// unit length, coordinates far off the map, beyond what a cell number holds, or not numbers.
TEST(WideRayTest, MatchesThePlainRayForPosesFarOffOrNotFinite) {
    if (!wideRaysAvailable()) GTEST_SKIP() << "this processor has no wide rays";
    std::mt19937 random(5u);
    auto world = wallsWorld(301, 299, 26, random);
    struct Case {
        const char* name;
        Vec2 origin, forward, axle;
    };
    const Case cases[] = {
        {"no direction", {1.5f, 1.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"directions of length 40", {1.5f, 1.5f}, {40.0f, 0.0f}, {0.0f, -40.0f}},
        {"directions of length 1/64", {0.01f, 2.99f}, {0.0f, 0.015625f}, {0.015625f, 0.0f}},
        {"a cell number past 2^31", {2.2e7f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"a cell number past 2^22", {40000.0f, 1.5f}, {-1.0f, 0.0f}, {0.0f, 1.0f}},
        {"along the map's left edge, below 2^-9", {0.0015f, 1.5f}, {0.0f, 1.0f}, {1.0f, 0.0f}},
        {"along the map's bottom edge, below 2^-10", {1.5f, 0.0007f}, {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"a cell number near -2^31", {-2.1e7f, 1.5f}, {-1.0f, 0.0f}, {0.0f, -1.0f}},
        {"huge directions", {1.5f, 1.5f}, {3.0e38f, 1.0f}, {1.0f, -3.0e38f}},
        {"infinite origin", {INFINITE, 1.5f}, {1.0f, 0.0f}, {0.0f, -1.0f}},
        {"not-a-number origin", {NOT_A_NUMBER, 1.5f}, {1.0f, 0.0f}, {0.0f, -1.0f}},
        {"not-a-number direction", {1.5f, 1.5f}, {NOT_A_NUMBER, 0.0f}, {0.0f, -1.0f}},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameFan(*world, c.origin, c.forward, c.axle)) << c.name;
}

// A ray whose coordinate stays between two powers of two narrows it to float otherwise than a ray
// that crosses one: fans from on, just short of and just past the powers of two on the map, so that
// some of their rays cross one and some end just short of it, and fans among the smallest floats,
// across zero and near the largest floats.
TEST(WideRayTest, MatchesThePlainRayOnAndAcrossPowersOfTwo) {
    if (!wideRaysAvailable()) GTEST_SKIP() << "this processor has no wide rays";
    std::mt19937 random(7u);
    // Cell counts that 3 divides and that it does not: the cells' thirds are whole or not.
    auto thirds = wallsWorld(600, 900, 0, random);
    auto world = wallsWorld(599, 601, 0, random);
    for (const RobotWorld* w : {thirds.get(), world.get()})
        for (const float edge : {0.25f, 0.5f, 1.0f, 2.0f}) {
            const float below = std::nextafter(edge, 0.0f);
            const float above = std::nextafter(edge, 4.0f);
            for (const float at : {edge - 0.2f, edge - 0.1f, below, edge, above, edge + 0.1f}) {
                const Vec2 origins[] = {{at, 1.3f}, {2.7f, at}, {at, at}};
                for (const Vec2& origin : origins)
                    for (double heading :
                         {0.0, 0.5, 1.5707963267948966, 2.5, 3.141592653589793, 4.5})
                        ASSERT_TRUE(sameFan(*w, origin, unit(heading), unit(heading - 1.6)))
                            << w->width << " x " << w->height << " from (" << origin.x << ", "
                            << origin.y << ") heading " << heading;
            }
        }
    struct Case {
        const char* name;
        Vec2 origin, forward, axle;
    };
    const Case cases[] = {
        {"among the smallest floats", {1.0e-38f, 3.0e-38f}, {1.0e-37f, 0.0f}, {0.0f, -1.0e-37f}},
        {"among the smallest normal floats",
         {2.0e-38f, 2.0e-38f},
         {1.0e-39f, 1.0e-39f},
         {1.0e-39f, -1.0e-39f}},
        {"across zero", {0.0f, 0.05f}, {-1.0f, 0.0f}, {0.0f, -1.0f}},
        {"across zero to as far the other side", {0.1f, 1.5f}, {-1.0f, 0.0f}, {0.0f, 1.0f}},
        {"from zero", {0.0f, 0.0f}, {0.6f, 0.8f}, {0.8f, -0.6f}},
        {"from minus zero", {-0.0f, -0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}},
        {"near the largest floats", {1.7e38f, 3.0e38f}, {1.0e38f, 1.0e37f}, {1.0e37f, -1.0e38f}},
        {"just short of the largest binade", {1.6e38f, 1.6e38f}, {1.0e36f, 0.0f}, {0.0f, -1.0e36f}},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameFan(*world, c.origin, c.forward, c.axle)) << c.name;
}

// The ray along -x enters blocked cell (0, 0) from free cell (1, 0) at sample s, for every s: a
// new cell may come at any position within the samples worked out together, first and last
// included, and must be looked up there.
TEST(WideRayTest, MatchesThePlainRayWhereverARayEntersACell) {
    if (!wideRaysAvailable()) GTEST_SKIP() << "this processor has no wide rays";
    // Cells 0.01 wide and a whole unit high.
    auto world = MapPainter(300, 3, 0).paint(0, 1, 0, 3, 255).world();
    for (int s = 1; s < RAY_SAMPLE_COUNT; ++s) {
        const Vec2 origin{float(0.01 + (s - 0.5) * 0.001), 0.5f};
        ASSERT_TRUE(sameFan(*world, origin, {-1.0f, 0.0f}, {0.0f, 1.0f})) << "sample " << s;
    }
}

// Fans along +x and +y from origins a ray's length short of the map's far edge, so that some of
// their rays' last samples, formed in double just short of the edge, narrow to the float of the
// edge itself and so lie off the map: about every fourth ray's such origin, the floats beside.
TEST(WideRayTest, MatchesThePlainRayWhereTheLastSampleNarrowsOntoTheMapsEdge) {
    if (!wideRaysAvailable()) GTEST_SKIP() << "this processor has no wide rays";
    std::mt19937 random(13u);
    auto world = wallsWorld(600, 600, 0, random);
    const double last = RAY_DISTANCES.r[RAY_SAMPLE_COUNT - 1];
    const Vec2 forward{1.0f, 0.0f};
    const Vec2 axle{0.0f, -1.0f};
    int narrowedOff = 0;
    for (int k = 0; k < FAN_RAY_COUNT; k += 4) {
        const float along = fanRay(k, forward, axle).x;
        float origin = float(WORLD_SIZE - along * last);
        for (int i = 0; i < 2; ++i) origin = std::nextafter(origin, 0.0f);
        for (int i = 0; i < 5; ++i, origin = std::nextafter(origin, WORLD_SIZE)) {
            const double end = origin + along * last;
            narrowedOff += end < WORLD_SIZE && float(end) == WORLD_SIZE;
            ASSERT_TRUE(sameFan(*world, {origin, 1.5f}, forward, axle)) << origin;
            ASSERT_TRUE(sameFan(*world, {1.5f, origin}, {0.0f, 1.0f}, {1.0f, 0.0f})) << origin;
        }
    }
    EXPECT_GT(narrowedOff, 0);
}

// The step's fan is whichever ray this processor runs best, and leaves what the plain fan does.
TEST(WideRayTest, TheStepsFanLeavesWhatThePlainFanLeaves) {
    std::mt19937 random(11u);
    auto world = wallsWorld(600, 600, 26, random);
    const Vec2 origin{1.5f, 1.5f};
    const Vec2 forward = unit(0.3);
    const Vec2 axle = unit(0.3 - 1.5707963267948966);
    const FanResult plain = castFan(
        *world, nullptr, forward, axle, [origin](MapView map, MarkGrid& grid, Vec2 ray, TeamView) {
            return castRayPlain(map, grid, origin, ray, IgnoreSamples{});
        });
    for (int cast = 0; cast < FAN_CASTS; ++cast) world->sweepSensors(origin, forward, axle);
    EXPECT_TRUE(world->known.cells == plain.grid.cells);
    EXPECT_TRUE(world->known.counts == plain.grid.counts);
    EXPECT_TRUE(world->known.newlySeen == plain.grid.newlySeen);
    EXPECT_EQ(0, std::memcmp(world->rayRanges.data(),
                             plain.ranges.data() + (FAN_CASTS - 1) * FAN_RAY_COUNT,
                             sizeof world->rayRanges));
}

double fromBits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The float steps of the addition against narrowing by conversion in every binade it serves, of
// both signs (by the magnitude): doubles anywhere in it, the doubles halfway between neighbouring
// floats (ties broken either way), and its last double, which rounds up to the next binade.
TEST(NarrowingByAdditionTest, CountsTheStepsOfTheConversion) {
    std::mt19937_64 random(3u);
    for (int exponent = -126; exponent <= 126; ++exponent)
        for (const std::uint64_t sign : {std::uint64_t(0), std::uint64_t(1) << 63}) {
            const std::uint64_t binade = sign | std::uint64_t(exponent + 1023) << 52;
            const std::uint64_t mantissa = (std::uint64_t(1) << 52) - 1;
            std::vector<double> values = {fromBits(binade), fromBits(binade | mantissa)};
            for (int i = 0; i < 64; ++i) {
                values.push_back(fromBits(binade | (random() & mantissa)));
                // Floats have 23 bits of mantissa: 29 zero bits but the top one make a tie.
                values.push_back(fromBits(binade |
                                          (random() & mantissa & ~((std::uint64_t(1) << 29) - 1)) |
                                          std::uint64_t(1) << 28));
            }
            const double magic = narrowingMagic(std::fabs(values[0]), std::fabs(values[1]));
            ASSERT_NE(magic, 0.0) << "binade 2^" << exponent;
            for (const double v : values) {
                const double converted = float(v);
                const double counted = std::copysign(
                    std::ldexp(double(floatSteps(std::fabs(v), magic)), exponent - 23), v);
                ASSERT_EQ(0, std::memcmp(&converted, &counted, sizeof counted))
                    << v << " narrows to " << converted << ", not " << counted;
            }
        }
}

// Narrowing by addition serves the doubles between two ends only where both lie in one binade of
// normal floats, of one sign, short of the largest.
TEST(NarrowingByAdditionTest, ServesOnlyOneBinadeOfOneSign) {
    const double smallestNormal = std::numeric_limits<float>::min();
    const double largestBinade = std::ldexp(1.0, 127);
    const struct {
        double start, end;
        bool serves;
    } cases[] = {
        {1.0, 1.999, true},
        {1.999, 1.0, true},
        {1.0, 2.0, false},
        {0.9999, 1.0, false},
        {-1.5, -1.2, true},
        {0.1, -0.1, false},
        {0.0, 0.0, false},
        {-0.0, 0.0, false},
        {smallestNormal, smallestNormal * 1.5, true},
        {smallestNormal / 2, smallestNormal / 2, false},
        {largestBinade / 2, largestBinade * 0.99, true},
        {largestBinade, largestBinade * 1.5, false},
        {double(INFINITE), double(INFINITE), false},
        {double(NOT_A_NUMBER), double(NOT_A_NUMBER), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrowingMagic(c.start, c.end) != 0.0, c.serves) << c.start << " to " << c.end;
}

// The fan's counts follow from its constants, and the distances are the sums the loop forms.
TEST(RayDistancesTest, AreTheRepeatedSumsOfTheIncrement) {
    EXPECT_EQ(FAN_RAY_COUNT, 133);
    EXPECT_EQ(RAY_SAMPLE_COUNT, 200);
    volatile double increment = RAY_INCREMENT;
    double d = RAY_START;
    for (int i = 0; i < RAY_SAMPLE_COUNT; ++i, d += increment)
        ASSERT_EQ(0, std::memcmp(&d, &RAY_DISTANCES.r[i], sizeof d)) << "sample " << i;
    EXPECT_FALSE(d < RAY_BOUND);
}

}  // namespace
