// Starts placed, checked and drawn; the command-line words for them; and the reachable cells with
// the count of those seen, its per-step update held to the count over the whole grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/start_option.h"
#include "tests/determinism.h"
#include "tests/map_painter.h"
#include "world/coverage.h"
#include "world/robot_world.h"
#include "world/shortest_decimal.h"
#include "world/start_pose.h"

namespace {

constexpr const char* BUNDLED_MAP = ROBOTNAV_SOURCE_DIR "/maps/sensors.jpg";

bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// An open 60 by 60 map: every cell free but those painted.
MapPainter openMap() {
    return MapPainter(60, 60, 0);
}

TEST(Start, TheDefaultPoseGivesTheWheelsEveryWorldStartsWith) {
    RobotWorld built = openMap().build();
    RobotWorld placed = openMap().build();
    placed.leftSpeed = placed.rightSpeed = 0.5f;
    placeRobot(placed, StartPose{});
    EXPECT_TRUE(sameBits(built.leftWheel, placed.leftWheel));
    EXPECT_TRUE(sameBits(built.rightWheel, placed.rightWheel));
    EXPECT_EQ(placed.leftSpeed, 0.0f);
    EXPECT_EQ(placed.rightSpeed, 0.0f);

    StartChoice choice;
    ASSERT_EQ(parseStart("1.5,1.5,0", choice), "");
    StartPose used;
    std::string warning;
    ASSERT_EQ(applyStart(placed, choice, 1, used, warning), "");
    EXPECT_TRUE(sameBits(built.leftWheel, placed.leftWheel));
    EXPECT_TRUE(sameBits(built.rightWheel, placed.rightWheel));
}

TEST(Start, TheHeadingTurnsTheWheelsCounterClockwise) {
    RobotWorld world = openMap().build();
    placeRobot(world, {1.0, 2.0, 90.0});
    // Heading +y: the left wheel lies toward -x.
    EXPECT_FLOAT_EQ(world.leftWheel.x, 0.97f);
    EXPECT_FLOAT_EQ(world.leftWheel.y, 2.0f);
    EXPECT_FLOAT_EQ(world.rightWheel.x, 1.03f);
    EXPECT_FLOAT_EQ(world.rightWheel.y, 2.0f);
    EXPECT_FLOAT_EQ(world.axleMidpoint().x, 1.0f);
    EXPECT_FLOAT_EQ(world.axleMidpoint().y, 2.0f);
}

TEST(Start, ABlockedOrOffMapPartIsNamedWithWhereItIs) {
    // Cells of 0.005 on a 600 by 600 map: column 300 spans x from 1.5 to 1.505, and the float
    // nearest 1.53 lies in row 305.
    struct Case {
        const char* name;
        StartPose pose;
        int column0, column1, row0, row1;  // the obstacle painted, if any
        const char* problem;
    };
    const Case cases[] = {
        {"free", {1.5, 1.5, 0}, 0, 0, 0, 0, ""},
        {"left wheel",
         {1.5, 1.5, 0},
         300,
         301,
         305,
         306,
         "the left wheel at (1.5, 1.53) is on an obstacle"},
        {"right wheel",
         {1.5, 1.5, 0},
         300,
         301,
         294,
         295,
         "the right wheel at (1.5, 1.47) is on an obstacle"},
        {"axle between",
         {1.5, 1.5, 90},
         300,
         301,
         0,
         600,
         "the axle at (1.5006123, 1.5) is on an obstacle"},
        {"off the near edge",
         {0.01, 1.5, 90},
         0,
         0,
         0,
         0,
         "the left wheel at (-0.02, 1.5) is off the map"},
        {"off the far edge",
         {2.99, 1.5, 90},
         0,
         0,
         0,
         0,
         "the right wheel at (3.02, 1.5) is off the map"},
        // Free as placed, the wheels 0.06 apart, but not once the first steps have drawn them
        // out to the axle's length standing still: rows 308 to 310 hold y 1.54 to 1.555.
        {"left wheel once settled",
         {1.5, 1.5, 0},
         300,
         301,
         308,
         311,
         "the left wheel at (1.5, 1.55) is on an obstacle once the wheels have drawn out to 0.1 "
         "apart"},
        {"off the near edge once settled",
         {0.04, 1.5, 90},
         0,
         0,
         0,
         0,
         "the left wheel at (-0.01, 1.5) is off the map once the wheels have drawn out to 0.1 "
         "apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPainter painter(600, 600, 0);
        painter.paint(c.column0, c.column1, c.row0, c.row1, 128);
        RobotWorld world = painter.build();
        EXPECT_EQ(startProblem(world, c.pose), c.problem);
        if (!*c.problem) continue;
        // Where a start is refused, the robot placed there anyway collides within its first
        // steps with no key held: the refusal is the collision it spares.
        placeRobot(world, c.pose);
        bool collided = false;
        for (int n = 0; n < 5; ++n) collided = world.advance(STEP_SECONDS, {}) || collided;
        EXPECT_TRUE(collided);
    }
}

TEST(Start, TheCommandLineWordsAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        StartPose pose;
    };
    const Case cases[] = {
        {"1.5,1.5,0", true, {1.5, 1.5, 0}},
        {"0.25,2,-90", true, {0.25, 2, -90}},
        {"1,1,359.5", true, {1, 1, 359.5}},
        {"1,1", false, {}},
        {"1,1,1,1", false, {}},
        {"1e0,1,0", false, {}},
        {"inf,1,0", false, {}},
        {".5,1,0", false, {}},
        {"+1,1,0", false, {}},
        {"1.,1,0", false, {}},
        {"1, 1,0", false, {}},
        {"", false, {}},
        {"0x1,1,0", false, {}},
        {"nan,1,0", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StartChoice choice;
        const std::string problem = parseStart(c.text, choice);
        EXPECT_EQ(problem.empty(), c.ok) << problem;
        if (!c.ok) {
            EXPECT_NE(problem.find("(X,Y,DEG in world units and degrees, or random)"),
                      std::string::npos);
            continue;
        }
        EXPECT_FALSE(choice.random);
        EXPECT_EQ(choice.pose.x, c.pose.x);
        EXPECT_EQ(choice.pose.y, c.pose.y);
        EXPECT_EQ(choice.pose.degrees, c.pose.degrees);
    }
    StartChoice choice;
    EXPECT_EQ(parseStart("random", choice), "");
    EXPECT_TRUE(choice.random);
    EXPECT_NE(parseStart("Random", choice), "");

    struct SeedCase {
        const char* text;
        bool ok;
        std::uint64_t seed;
    };
    const SeedCase seeds[] = {
        {"0", true, 0},
        {"18446744073709551615", true, 18446744073709551615ULL},
        {"18446744073709551616", false, 0},
        {"-1", false, 0},
        {"1.0", false, 0},
        {"", false, 0},
        {"12a", false, 0},
    };
    for (const SeedCase& c : seeds) {
        SCOPED_TRACE(c.text);
        std::uint64_t seed = 7;
        EXPECT_EQ(parseSeed(c.text, seed).empty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(seed, c.seed);
        }
    }
}

TEST(Start, ARandomStartIsFreeTheSameForTheSameSeedAndReadsBackExactly) {
    RobotWorld world{SensorImage(BUNDLED_MAP)};
    std::vector<std::string> texts;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        StartPose pose;
        ASSERT_EQ(randomStart(world, seed, pose), "");
        StartPose again;
        ASSERT_EQ(randomStart(world, seed, again), "");
        EXPECT_EQ(startText(pose), startText(again));
        texts.push_back(startText(pose));

        // Given back as --start, the text puts the wheels on the same bits, on free cells.
        StartChoice random;
        ASSERT_EQ(parseStart("random", random), "");
        RobotWorld drawn{SensorImage(BUNDLED_MAP)};
        StartPose used;
        std::string warning;
        ASSERT_EQ(applyStart(drawn, random, seed, used, warning), "");
        EXPECT_EQ(startText(used), texts.back());
        StartChoice given;
        ASSERT_EQ(parseStart(texts.back(), given), "") << texts.back();
        RobotWorld replayed{SensorImage(BUNDLED_MAP)};
        ASSERT_EQ(applyStart(replayed, given, 0, used, warning), "");
        EXPECT_TRUE(sameBits(drawn.leftWheel, replayed.leftWheel));
        EXPECT_TRUE(sameBits(drawn.rightWheel, replayed.rightWheel));
        EXPECT_EQ(startProblem(drawn, used), "");

        // Nor does it collide while the wheels spread to their settled width.
        for (int n = 0; n < 30; ++n) EXPECT_FALSE(drawn.advance(STEP_SECONDS, {})) << texts.back();
    }
    // Twenty seeds, twenty different starts.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

TEST(Start, NumbersAreWrittenAsTheShortestDecimalsThatReadBack) {
    const struct {
        double value;
        const char* fixed;
        const char* number;
    } cases[] = {
        {0, "0", "0"},
        {306, "306", "306"},
        {10, "10", "10"},
        {0.1, "0.1", "0.1"},
        {2.487, "2.487", "2.487"},
        {-0.5, "-0.5", "-0.5"},
        {1e-7, "0.0000001", "1e-07"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1e21, "1000000000000000000000", "1e+21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestFixed(c.value), c.fixed) << c.fixed;
        EXPECT_EQ(shortestNumber(c.value), c.number) << c.fixed;
    }
    // A float as the float it is, not as the double it widens to.
    EXPECT_EQ(shortestFixed(0.53f), "0.53");
    EXPECT_EQ(shortestFixed(double(0.53f)), "0.5299999713897705");
}

TEST(Start, RandomStartsSpreadOverEveryHeadingAndPlace) {
    // On an open floor every draw is taken: the headings fill both halves of the turn, the
    // places both halves of the world.
    const RobotWorld world = MapPainter(600, 600, 0).build();
    int headings[2] = {}, columns[2] = {}, rows[2] = {};
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        StartPose pose;
        ASSERT_EQ(randomStart(world, seed, pose), "");
        ++headings[pose.degrees >= 180.0];
        ++columns[pose.x >= 1.5];
        ++rows[pose.y >= 1.5];
    }
    for (const int* halves : {headings, columns, rows}) {
        EXPECT_GT(halves[0], 150);
        EXPECT_GT(halves[1], 150);
    }
}

TEST(Start, AMapWithNoRoomRefusesARandomStartAndWarnsOfABlockedDefault) {
    RobotWorld world = MapPainter(60, 60, 255).build();
    StartPose pose;
    EXPECT_EQ(randomStart(world, 1, pose),
              "no free start found in 100000 draws: the map has no room for the robot");

    StartChoice none;
    StartPose used;
    std::string warning;
    EXPECT_EQ(applyStart(world, none, 1, used, warning), "");
    EXPECT_EQ(warning,
              "the start 1.5,1.5,0: the left wheel at (1.5, 1.53) is on an obstacle (the robot "
              "starts there all the same)");
    StartChoice given;
    ASSERT_EQ(parseStart("1.5,1.5,0", given), "");
    EXPECT_EQ(applyStart(world, given, 1, used, warning),
              "the start 1.5,1.5,0: the left wheel at (1.5, 1.53) is on an obstacle");
}

TEST(Coverage, ReachableCellsAreThoseJoinedToTheStartByEdges) {
    // The robot's midpoint (1.5, 1.5) lies in cell (30, 30) of a 60 by 60 map.
    struct Case {
        const char* name;
        std::function<void(MapPainter&)> paint;
        long long reachable;
    };
    const auto walledRoom = [](MapPainter& p) {
        // A room of 10 by 10 free cells inside walls, around the start: columns and rows 25..34.
        p.paint(24, 36, 24, 25, 255).paint(24, 36, 35, 36, 255);
        p.paint(24, 25, 24, 36, 255).paint(35, 36, 24, 36, 255);
    };
    const Case cases[] = {
        {"open map", [](MapPainter&) {}, 3600},
        {"closed room", walledRoom, 100},
        {"room with a one-cell gap",
         [&](MapPainter& p) {
             walledRoom(p);
             p.paint(35, 36, 30, 31, 0);
         },
         3600 - 44 + 1},
        {"a corner of the room touching the outside only diagonally",
         [&](MapPainter& p) {
             walledRoom(p);
             // Columns 36..59 of rows 36..59 are cut off from the rest but for the wall's
             // corner at (35, 35): cell (36, 36) meets the room's inside at no edge either.
             p.paint(36, 60, 35, 36, 255).paint(35, 36, 36, 60, 255);
             p.paint(34, 35, 34, 35, 0);
         },
         100},
        {"blocked start", [](MapPainter& p) { p.paint(30, 31, 30, 31, 255); }, 0},
        {"a grey below the blocked bound is free",
         [](MapPainter& p) { p.paint(0, 60, 0, 60, 127); }, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPainter painter = openMap();
        c.paint(painter);
        const RobotWorld world = painter.build();
        const Coverage coverage(world);
        EXPECT_EQ(coverage.reachableCells(), c.reachable);
        long long ones = 0;
        for (const std::uint8_t r : coverage.reachable()) ones += r;
        EXPECT_EQ(ones, c.reachable);
        EXPECT_EQ(coverage.reachableSeen(), 0);
        EXPECT_EQ(coverage.reachableSeenShare(), 0.0);
    }
}

TEST(Coverage, TheStepByStepCountIsTheWholeGridsCount) {
    // The fixed drive from the default start, and drives from random starts, on the bundled map:
    // after every step the count looked for about the robot is the count over the whole grid.
    // The last case pushes the wheels apart, so that the axle's sweep reaches past the fan.
    struct Case {
        const char* name;
        std::uint64_t seed;  // 0: the default start
        float wheelsApart;   // 0: as the start puts them
        long long steps;     // of the fixed drive
    };
    const Case cases[] = {{"default start", 0, 0.0f, 4000},
                          {"random start", 11, 0.0f, 4000},
                          {"wheels pushed apart", 0, 0.5f, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RobotWorld world{SensorImage(BUNDLED_MAP)};
        if (c.seed) {
            StartPose pose;
            ASSERT_EQ(randomStart(world, c.seed, pose), "");
            placeRobot(world, pose);
        }
        if (c.wheelsApart > 0.0f) {
            world.leftWheel.y = 1.5f + c.wheelsApart * 0.5f;
            world.rightWheel.y = 1.5f - c.wheelsApart * 0.5f;
        }
        Coverage coverage(world);
        ASSERT_GT(coverage.reachableCells(), 1000);
        long long n = 0;
        long long previous = 0;
        long long added = 0;
        for (const DriveLeg& leg : driveTimeline()) {
            const DriveKeys keys = heldDriveKeys(leg.keys);
            for (int i = 0; i < leg.steps && n < c.steps; ++i, ++n) {
                world.advance(STEP_SECONDS, keys);
                added += coverage.update(world);
                // A cell the update missed stays missed once the robot has moved on, so a look
                // at the whole grid every few steps finds it, in a fraction of the time.
                if (n % 4 != 0) continue;
                ASSERT_EQ(coverage.reachableSeen(), coverage.countSeenPlain(world)) << "step " << n;
                ASSERT_EQ(added, coverage.reachableSeen() - previous);
                previous = coverage.reachableSeen();
                added = 0;
            }
        }
        EXPECT_GT(coverage.reachableSeenShare(), 0.01);
        EXPECT_LE(coverage.reachableSeenShare(), 1.0);
    }
}

}  // namespace
