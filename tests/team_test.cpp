// A team in one world: the step's result does not depend on the order the robots are listed in,
// and the robots are solid and visible to each other without
// being learnt as part of the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "tests/map_painter.h"
#include "world/robot_world.h"
#include "world/start_pose.h"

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
    std::vector<RobotEnd> robots;  // by id, whatever the order they were listed in
    std::vector<std::vector<std::uint8_t>> seen;
};

// Eight robots in a ring, listed in `order` (order[k] is the id of robot k + 1), stepped
// `steps` times.
TeamEnd runTeam(const std::vector<int>& order, long long steps) {
    RobotWorld world = room().build();
    const std::size_t count = order.size();
    world.setRobotCount(int(count));
    for (std::size_t k = 0; k < count; ++k) {
        const int id = order[k];
        placeRobot(world.robot(int(k)), {0.9 + 0.25 * (id % 4), 0.9 + 0.3 * (id / 4), 45.0 * id});
    }
    TeamEnd end;
    end.robots.resize(count);
    std::vector<DriveKeys> keys(count, DriveKeys());
    std::vector<Contact> contacts(count, Contact());
    for (long long n = 0; n < steps; ++n) {
        for (std::size_t k = 0; k < count; ++k) keys[k] = wanderKeys(order[k], n);
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data());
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
        const auto add = [&bytes](const void* p, std::size_t n) {
            const unsigned char* b = static_cast<const unsigned char*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        add(&robot.leftWheel, sizeof robot.leftWheel);
        add(&robot.rightWheel, sizeof robot.rightWheel);
        add(&robot.leftSpeed, sizeof robot.leftSpeed);
        add(&robot.rightSpeed, sizeof robot.rightSpeed);
        add(robot.rayRanges.data(), sizeof robot.rayRanges);
        const std::uint8_t* seen = world.seenBy(int(k));
        end.seen[id].assign(seen, seen + world.seenStride);
    }
    end.grid = world.known.cells;
    return end;
}

TEST(Team, TheResultIsTheSameInAnyOrderOfTheRobots) {
    const long long steps = 600;
    std::vector<int> order(8);
    std::iota(order.begin(), order.end(), 0);
    const TeamEnd reference = runTeam(order, steps);
    int robotContacts = 0;
    for (const RobotEnd& r : reference.robots) robotContacts += r.robotContacts;
    ASSERT_GT(robotContacts, 0) << "the wander never brought two robots together";

    struct Case {
        const char* name;
        std::vector<int> order;
    };
    const Case cases[] = {{"reversed", {7, 6, 5, 4, 3, 2, 1, 0}},
                          {"shuffled", {3, 0, 6, 1, 7, 2, 5, 4}}};
    for (const Case& c : cases) {
        const TeamEnd end = runTeam(c.order, steps);
        EXPECT_TRUE(end.grid == reference.grid) << c.name << ": the learnt grid differs";
        for (std::size_t id = 0; id < order.size(); ++id) {
            EXPECT_TRUE(end.robots[id] == reference.robots[id]) << c.name << ": robot id " << id;
            EXPECT_TRUE(end.seen[id] == reference.seen[id]) << c.name << ": seen by id " << id;
        }
    }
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
    const TeamView team{facing.world.robotCells.data(), 1, nullptr};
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
