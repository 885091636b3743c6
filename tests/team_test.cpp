// A team in one world: the step's result does not depend on the order the robots are listed in
// or on how many threads sense them, with noise, slip and walls that hold as without; the robots
// are solid and visible to each other without being learnt as part of the map; and robot 1 of a
// team draws its noise as it does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "tests/determinism.h"
#include "tests/map_painter.h"
#include "world/coverage.h"
#include "world/robot_world.h"
#include "world/start_pose.h"
#include "world/team_threads.h"

namespace {

// A walled room of 1.8 units a side with two pillars, small enough that a team bumps into itself.
MapPainter room() {
    MapPainter painter(240, 240, 0);
    painter.paint(0, 240, 0, 40, 255).paint(0, 240, 200, 240, 255);
    painter.paint(0, 40, 0, 240, 255).paint(200, 240, 0, 240, 255);
    painter.paint(90, 100, 90, 110, 255).paint(140, 150, 130, 150, 200);
    return painter;
}

// Robot `id`'s keys at step n: a wander, mostly ahead, changing every 40 steps.
DriveKeys wanderKeys(int id, long long n) {
    static const unsigned CHOICES[] = {5, 5, 5, 9, 6, 1, 4, 0};  // uo uo uo ul jo u o -
    std::uint64_t state = std::uint64_t(n / 40) * 1000 + std::uint64_t(id);
    return DriveKeys(CHOICES[nextRandom(state) % 8]);
}

// What a robot ended as, and the contacts of all its steps.
struct RobotEnd {
    std::vector<unsigned char> bytes;  // wheels, speeds and last ranges, bit for bit
    int wallContacts = 0;
    int robotContacts = 0;
    bool operator==(const RobotEnd& o) const {
        return bytes == o.bytes && wallContacts == o.wallContacts &&
               robotContacts == o.robotContacts;
    }
};

struct TeamEnd {
    std::vector<std::uint8_t> grid;
    MarkCounts counts;
    long long reachableSeen = 0;
    std::vector<std::uint32_t> newlySeen;  // each step's, in the order of the cells
    std::vector<RobotEnd> robots;          // by id, whatever the order they were listed in
    std::vector<std::vector<std::uint8_t>> seen;
};

void addBytes(std::vector<unsigned char>& bytes, const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
}

// The grid's counts as a count of its marks would make them, to hold the kept ones to.
MarkCounts countedMarks(const RobotWorld& world) {
    MarkCounts counts;
    const MapView map = world.view();
    for (std::size_t i = 0; i < world.known.cells.size(); ++i) {
        const std::uint8_t mark = world.known.cells[i];
        counts.free += mark == MARK_FREE;
        counts.track += mark == MARK_ROBOT;
        counts.obstacle += mark == MARK_OBSTACLE;
        const bool floor = map.blue[i] < BLOCKED_BLUE;
        counts.floor += floor;
        counts.floorSeen += floor && MarkCounts::seen(mark);
    }
    return counts;
}

// Noise on both readings, slip, and walls that hold.
Realism everyRealism() {
    Realism realism;
    realism.rangeSigma = 0.01;
    realism.rangeProportional = 0.1;
    realism.odometrySigma = 0.05;
    realism.slipSigma = 0.1;
    realism.walls = WallMode::HOLD;
    realism.seed = 7;
    return realism;
}

// Eight robots in a ring, listed in `order` (order[k] is the id of robot k + 1), stepped
// `steps` times, sensed by `threads` threads.
TeamEnd runTeam(const std::vector<int>& order, long long steps, int threads = 1,
                const Realism& realism = Realism{}) {
    RobotWorld world = room().build();
    world.realism = realism;
    const std::size_t count = order.size();
    world.setRobotCount(int(count));
    for (std::size_t k = 0; k < count; ++k) {
        const int id = order[k];
        placeRobot(world.robot(int(k)), {0.9 + 0.25 * (id % 4), 0.9 + 0.3 * (id / 4), 45.0 * id});
    }
    TeamEnd end;
    end.robots.resize(count);
    Coverage coverage(world);
    TeamThreads team(threads);
    std::vector<DriveKeys> keys(count, DriveKeys());
    std::vector<Contact> contacts(count, Contact());
    for (long long n = 0; n < steps; ++n) {
        for (std::size_t k = 0; k < count; ++k) keys[k] = wanderKeys(order[k], n);
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data(), &team);
        coverage.update(world);
        std::vector<std::uint32_t> seen = world.known.newlySeen;
        std::sort(seen.begin(), seen.end());
        end.newlySeen.insert(end.newlySeen.end(), seen.begin(), seen.end());
        for (std::size_t k = 0; k < count; ++k) {
            RobotEnd& r = end.robots[std::size_t(order[k])];
            r.wallContacts += contacts[k].wall;
            r.robotContacts += contacts[k].robot;
        }
    }
    end.seen.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Robot& robot = world.robot(int(k));
        const std::size_t id = std::size_t(order[k]);
        std::vector<unsigned char>& bytes = end.robots[id].bytes;
        addBytes(bytes, &robot.leftWheel, sizeof robot.leftWheel);
        addBytes(bytes, &robot.rightWheel, sizeof robot.rightWheel);
        addBytes(bytes, &robot.leftSpeed, sizeof robot.leftSpeed);
        addBytes(bytes, &robot.rightSpeed, sizeof robot.rightSpeed);
        addBytes(bytes, world.toldRanges(int(k)).data(), sizeof robot.rayRanges);
        const Vec3 told[2] = {world.toldLeftWheel(int(k)), world.toldRightWheel(int(k))};
        addBytes(bytes, told, sizeof told);
        const std::uint8_t* seen = world.seenBy(int(k));
        end.seen[id].assign(seen, seen + world.seenStride);
    }
    end.grid = world.known.cells;
    end.counts = world.known.counts;
    end.reachableSeen = coverage.reachableSeen();
    // What the step kept as it marked is what the grid holds.
    EXPECT_TRUE(end.counts == countedMarks(world));
    EXPECT_EQ(end.reachableSeen, coverage.countSeenPlain(world));
    return end;
}

// With noise or slip, the robots' numbers key their draws: listed in another order they are
// other robots to the noise, so that case is held to its own order on one thread.
TEST(Team, TheResultIsTheSameInAnyOrderOfTheRobotsAndByAnyNumberOfThreads) {
    const long long steps = 600;
    std::vector<int> order(8);
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int> reversed = {7, 6, 5, 4, 3, 2, 1, 0};
    const std::vector<int> shuffled = {3, 0, 6, 1, 7, 2, 5, 4};
    for (const bool realistic : {false, true}) {
        const Realism realism = realistic ? everyRealism() : Realism{};
        const TeamEnd reference = runTeam(order, steps, 1, realism);
        int robotContacts = 0;
        for (const RobotEnd& r : reference.robots) robotContacts += r.robotContacts;
        ASSERT_GT(robotContacts, 0) << "the wander never brought two robots together";

        struct Case {
            const char* name;
            std::vector<int> order;
            int threads;
        };
        const Case cases[] = {{"reversed", reversed, 1},
                              {"3 threads", order, 3},
                              {"8 threads", order, 8},
                              {"shuffled on 5 threads", shuffled, 5}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (realistic ? ", with noise, slip and hold" : ""));
            if (realistic && c.threads == 1) continue;
            const TeamEnd expected =
                realistic && c.order != order ? runTeam(c.order, steps, 1, realism) : reference;
            const TeamEnd end = runTeam(c.order, steps, c.threads, realism);
            EXPECT_TRUE(end.grid == expected.grid) << "the learnt grid differs";
            EXPECT_TRUE(end.counts == expected.counts) << "the grid's counts differ";
            EXPECT_EQ(end.reachableSeen, expected.reachableSeen);
            EXPECT_TRUE(end.newlySeen == expected.newlySeen) << "the cells seen first differ";
            for (std::size_t id = 0; id < order.size(); ++id) {
                EXPECT_TRUE(end.robots[id] == expected.robots[id]) << "robot id " << id;
                EXPECT_TRUE(end.seen[id] == expected.seen[id]) << "seen by id " << id;
            }
        }
    }
}

// Everything a team's run ended in, in one number (FNV-1a): the grid, its counts, the cells seen
// first, each robot's wheels, speeds, ranges and contacts and the cells it saw.
std::uint64_t teamHash(const TeamEnd& end) {
    Fnv1a hash;
    hash.add(end.grid.data(), end.grid.size());
    hash.addBits(end.counts);
    hash.addBits(end.reachableSeen);
    hash.add(end.newlySeen.data(), end.newlySeen.size() * sizeof(std::uint32_t));
    for (std::size_t id = 0; id < end.robots.size(); ++id) {
        const RobotEnd& robot = end.robots[id];
        hash.add(robot.bytes.data(), robot.bytes.size());
        hash.addBits(robot.wallContacts);
        hash.addBits(robot.robotContacts);
        hash.add(end.seen[id].data(), end.seen[id].size());
    }
    return hash.value();
}

// The team's step pinned to the bit, as the one robot's is (determinism_test.cpp): half the ring
// starts along an axis, so that one coordinate of its wheels stays the same bits while it drives
// straight. A new value here is a behaviour change and must be explained.
TEST(Team, ARingOfEightEndsInTheKnownState) {
    std::vector<int> order(8);
    std::iota(order.begin(), order.end(), 0);
    EXPECT_EQ(teamHash(runTeam(order, 600)), 0xe87032f7c2881b6fULL);
    EXPECT_EQ(teamHash(runTeam(order, 600, 1, everyRealism())), 0xbeac2f6f92c78806ULL);
}

// Robot 1 at the middle of a free map looking along +x; a second robot, when there is one,
// standing across its middle ray 0.12 ahead and looking back at it.
struct Facing {
    RobotWorld world = MapPainter(300, 300, 0).build();
    explicit Facing(bool withOther) {
        if (!withOther) return;
        world.setRobotCount(2);
        placeRobot(world.robot(1), {1.62, 1.5, 180.0});
    }
    void step() {
        const DriveKeys keys[2];
        Contact contacts[2];
        world.advanceTeam(STEP_SECONDS, keys, contacts);
    }
};

TEST(Team, ARayEndsAtAnotherRobotWhichIsNotLearntAsAnObstacle) {
    Facing alone(false), facing(true);
    alone.step();
    facing.step();
    const int middle = FAN_RAY_COUNT / 2;
    EXPECT_EQ(alone.world.rayRanges[middle], RAY_BOUND);
    EXPECT_NEAR(facing.world.rayRanges[middle], 0.12, 0.01);
    EXPECT_EQ(
        std::count(facing.world.known.cells.begin(), facing.world.known.cells.end(), MARK_OBSTACLE),
        0);
    // Beyond the other robot, on the middle ray: seen alone, hidden by the robot.
    const Cell beyond = facing.world.view().cellOf(1.68f, 1.5f);
    EXPECT_EQ(alone.world.known.at(beyond.column, beyond.row), MARK_FREE);
    EXPECT_EQ(facing.world.known.at(beyond.column, beyond.row), MARK_UNKNOWN);
    // And the other robot sees robot 1 as robot 1 sees it.
    EXPECT_NEAR(facing.world.robot(1).rayRanges[middle], 0.12, 0.01);

    // The wide ray meets the robot where the plain one does.
    const TeamView team = facing.world.teamView(0);
    MarkGrid plainGrid = facing.world.known;
    MarkGrid wideGrid = facing.world.known;
    for (int k = 0; k < FAN_RAY_COUNT; ++k) {
        const Vec2 ray = fanRay(k, {1.0f, 0.0f}, {0.0f, -1.0f});
        const double plain =
            castRayPlain(facing.world.view(), plainGrid, {1.5f, 1.5f}, ray, IgnoreSamples{}, team);
        EXPECT_EQ(castRayWide(facing.world.view(), wideGrid, {1.5f, 1.5f}, ray, team), plain)
            << "ray " << k;
    }
    EXPECT_TRUE(plainGrid.cells == wideGrid.cells);
}

TEST(Team, AnAxleThatTouchesAnotherRobotCollidesAndBothCountIt) {
    RobotWorld world = MapPainter(300, 300, 0).build();
    world.setRobotCount(3);
    placeRobot(world.robot(0), {1.5, 1.5, 0.0});
    placeRobot(world.robot(1), {1.58, 1.5, 0.0});
    placeRobot(world.robot(2), {1.5, 2.0, 0.0});  // far off, driving as robot 1 does
    const DriveKeys ahead(DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_FASTER);
    const DriveKeys keys[3] = {ahead, DriveKeys(), ahead};
    Contact contacts[3];
    int step = 0;
    for (; step < 200; ++step) {
        world.advanceTeam(STEP_SECONDS, keys, contacts);
        if (contacts[0].any()) break;
    }
    ASSERT_LT(step, 200) << "robot 1 never reached robot 2";
    EXPECT_TRUE(contacts[0].robot && !contacts[0].wall);
    EXPECT_TRUE(contacts[1].robot && !contacts[1].wall);
    EXPECT_FALSE(contacts[2].any());
    EXPECT_EQ(world.robot(0).leftSpeed, 0.0f);
    EXPECT_EQ(world.robot(0).rightSpeed, 0.0f);
    EXPECT_GT(world.robot(2).leftSpeed, 0.0f);
    // A robot is no obstacle of the map.
    EXPECT_EQ(std::count(world.known.cells.begin(), world.known.cells.end(), MARK_OBSTACLE), 0);
}

}  // namespace

namespace {

// Robot 1 at (1, 1.5) and, in a team, robot 2 a unit below it, both driving the same wander over
// an empty floor with noise and slip on: they never meet.
struct TwoApart {
    RobotWorld world = MapPainter(300, 300, 0).build();
    explicit TwoApart(bool team) {
        world.realism = everyRealism();
        if (team) {
            world.setRobotCount(2);
            placeRobot(world.robot(1), {1.0, 0.5, 0.0});
        }
        placeRobot(world.robot(0), {1.0, 1.5, 0.0});
    }
    void step(long long n) {
        const DriveKeys keys[2] = {wanderKeys(0, n), wanderKeys(0, n)};
        Contact contacts[2];
        world.advanceTeam(STEP_SECONDS, keys, contacts);
    }
};

}  // namespace

TEST(Team, RobotOneDrawsItsNoiseAsItDoesAloneAndTheOthersDrawTheirOwn) {
    TwoApart alone(false);
    TwoApart team(true);
    bool rangesDiffer = false;
    for (long long n = 0; n < 300; ++n) {
        alone.step(n);
        team.step(n);
        const RobotWorld& t = team.world;
        ASSERT_EQ(std::memcmp(&t.leftWheel, &alone.world.leftWheel, sizeof(Vec3)), 0) << n;
        ASSERT_EQ(std::memcmp(&t.rightWheel, &alone.world.rightWheel, sizeof(Vec3)), 0) << n;
        ASSERT_TRUE(t.toldRanges(0) == alone.world.toldRanges()) << "step " << n;
        const Vec3 told = t.toldLeftWheel(0);
        const Vec3 toldAlone = alone.world.toldLeftWheel();
        ASSERT_EQ(std::memcmp(&told, &toldAlone, sizeof(Vec3)), 0) << "step " << n;
        // Where both robots see the same ranges, robot 2's noise is its own.
        if (t.robot(1).rayRanges == t.robot(0).rayRanges)
            rangesDiffer = rangesDiffer || t.toldRanges(1) != t.toldRanges(0);
    }
    EXPECT_TRUE(rangesDiffer) << "robot 2 was told robot 1's noise";
    // Slip is its own too: the same keys drove robot 2 another way.
    const Robot& second = team.world.robot(1);
    EXPECT_NE(double(second.leftWheel.x) - second.rightWheel.x,
              double(team.world.leftWheel.x) - team.world.rightWheel.x);
}

// The map's edge is a wall to a team's robot as to a robot alone: driving out over it, robot 1
// of a team steps as it does alone, collisions and all.
TEST(Team, ARobotDrivingOffTheMapCollidesAsItDoesAlone) {
    RobotWorld alone = MapPainter(300, 300, 0).build();
    RobotWorld team = alone;
    team.setRobotCount(2);
    placeRobot(team.robot(1), {2.0, 1.5, 0.0});
    for (RobotWorld* world : {&alone, &team}) placeRobot(*world, {0.1, 1.5, 180.0});
    const DriveKeys keys[2] = {DriveKeys(DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_FASTER),
                               DriveKeys()};
    int collisions = 0;
    for (int step = 0; step < 200; ++step) {
        Contact contacts[2];
        team.advanceTeam(STEP_SECONDS, keys, contacts);
        ASSERT_EQ(contacts[0].wall, alone.advance(STEP_SECONDS, keys[0])) << "step " << step;
        ASSERT_EQ(std::memcmp(&team.leftWheel, &alone.leftWheel, sizeof(Vec3)), 0) << step;
        ASSERT_EQ(std::memcmp(&team.rightWheel, &alone.rightWheel, sizeof(Vec3)), 0) << step;
        collisions += contacts[0].wall;
    }
    EXPECT_GT(collisions, 0) << "robot 1 never reached the edge";
}

TEST(Team, WallsThatHoldKeepARobotPushingAnotherFromGainingGround) {
    struct End {
        int contacts = 0;
        int sharedCells = 0;  // cells of the layer two robots covered at a step's end
        float reach = 0.0f;   // robot 1's furthest wheel, in x
    };
    const auto push = [](WallMode walls) {
        RobotWorld world = MapPainter(300, 300, 0).build();
        world.realism.walls = walls;
        world.setRobotCount(2);
        placeRobot(world.robot(0), {1.5, 1.5, 0.0});
        placeRobot(world.robot(1), {1.58, 1.5, 90.0});
        const DriveKeys keys[2] = {DriveKeys(DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_FASTER),
                                   DriveKeys()};
        End end;
        for (int step = 0; step < 300; ++step) {
            Contact contacts[2];
            world.advanceTeam(STEP_SECONDS, keys, contacts);
            EXPECT_EQ(contacts[0].robot, contacts[1].robot) << "step " << step;
            end.contacts += contacts[0].robot;
            end.sharedCells +=
                int(std::count(world.robotCells.begin(), world.robotCells.end(), SEVERAL_ROBOTS));
            end.reach = std::max({end.reach, world.leftWheel.x, world.rightWheel.x});
        }
        return end;
    };
    const End spec = push(WallMode::SPEC);
    const End hold = push(WallMode::HOLD);
    EXPECT_GT(spec.sharedCells, 0) << "the default response lets the robots into each other";
    EXPECT_GT(hold.contacts, 1);
    EXPECT_EQ(hold.sharedCells, 0) << "robots held apart never stand in each other's cells";
    EXPECT_LT(hold.reach, spec.reach);
}
