// The frontier explorer's parts against plain references, and the whole explorer at the wheel of
// a real world through the runner's own state lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frontier/explorer.h"
#include "frontier/explorer_robot.h"
#include "frontier/frontier_cells.h"
#include "frontier/occupancy_grid.h"
#include "frontier/path_planner.h"
#include "frontier/robot_state.h"
#include "frontier/wheel_follower.h"
#include "map_painter.h"
#include "session/state_line.h"
#include "world/coverage.h"
#include "world/start_pose.h"

namespace {

// Every frontier cell by a look at the whole grid: the reference the kept set is held to.
std::vector<int> frontierCellsPlain(const OccupancyGrid& grid) {
    std::vector<int> cells;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            if (grid.state(grid.index(x, y)) != OccupancyGrid::FREE) continue;
            const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& c : n)
                if (grid.contains(c[0], c[1]) &&
                    grid.state(grid.index(c[0], c[1])) == OccupancyGrid::UNKNOWN) {
                    cells.push_back(grid.index(x, y));
                    break;
                }
        }
    return cells;
}

TEST(FrontierCells, KeptSetMatchesAWholeGridLookAfterEveryFan) {
    OccupancyGrid grid(150, 90, 0.06, 0.1);
    FrontierCells frontiers(grid);
    // Fans from a wandering point, some rays cut short, over cells that are not square.
    unsigned seed = 7;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int fan = 0; fan < 60; ++fan) {
        const double x = 0.2 + (next() % 2600) / 1000.0;
        const double y = 0.2 + (next() % 2600) / 1000.0;
        for (int k = 0; k < 133; ++k) {
            const double angle = k * 0.047;
            const double range = next() % 3 == 0 ? 0.02 + (next() % 170) / 1000.0 : RAY_BOUND;
            grid.castRay(x, y, std::cos(angle), std::sin(angle), range);
        }
        frontiers.update(grid);
        std::vector<int> kept;
        for (int cell = 0; cell < grid.width() * grid.height(); ++cell)
            if (frontiers.isFrontier(cell)) kept.push_back(cell);
        ASSERT_EQ(kept, frontierCellsPlain(grid)) << "after fan " << fan;
        ASSERT_EQ(frontiers.count(), kept.size());
        std::size_t clustered = 0;
        for (const Frontier& f : frontiers.frontiers(1)) clustered += f.cells.size();
        ASSERT_EQ(clustered, kept.size()) << "every frontier cell lies in one frontier";
    }
}

TEST(OccupancyGrid, RayMarksFreeBeforeItsEndAndOccupiedAtIt) {
    OccupancyGrid grid(600, 600, 0.06, 0.1);
    grid.castRay(1.0, 1.0, 1.0, 0.0, 0.1);
    EXPECT_EQ(grid.state(grid.cellOf(1.05, 1.0)), OccupancyGrid::FREE);
    EXPECT_EQ(grid.state(grid.cellOf(1.1, 1.0)), OccupancyGrid::OCCUPIED);
    EXPECT_EQ(grid.state(grid.cellOf(1.097, 1.0)), OccupancyGrid::UNKNOWN) << "inside the wall";
    EXPECT_EQ(grid.clearance(grid.cellOf(1.05, 1.0)), OccupancyGrid::TOO_NEAR);
    EXPECT_EQ(grid.clearance(grid.cellOf(1.02, 1.0)), OccupancyGrid::NEAR);
    EXPECT_EQ(grid.clearance(grid.cellOf(0.95, 1.0)), OccupancyGrid::OPEN);
    // A full ray meets nothing, and one that ends at once (grey ground) says nothing of its end.
    grid.castRay(2.0, 2.0, 0.0, 1.0, RAY_BOUND);
    EXPECT_EQ(grid.state(grid.cellOf(2.0, 2.195)), OccupancyGrid::FREE);
    EXPECT_EQ(grid.state(grid.cellOf(2.0, 2.21)), OccupancyGrid::UNKNOWN);
    grid.castRay(0.5, 0.5, 0.0, 1.0, 0.013);
    EXPECT_EQ(grid.state(grid.cellOf(0.5, 0.513)), OccupancyGrid::UNKNOWN);
}

// A grid of 60 x 60 cells, all free, with the walls given as occupied.
OccupancyGrid openGrid(const std::vector<std::pair<int, int>>& walls) {
    OccupancyGrid grid(60, 60, 0.06, 0.1);
    for (int y = 0; y < 60; ++y) grid.castRay(0.0, (y + 0.5) * 0.05, 1.0, 0.0, 0.0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) grid.markFree(grid.index(x, y));
    // Each wall cell is where a ray from the next cell toward the middle ended.
    for (const auto& [x, y] : walls) {
        const double toward = x < 30 ? -1.0 : 1.0;
        grid.castRay((x + 0.5) * 0.05 - toward * 0.05, (y + 0.5) * 0.05, toward, 0.0, 0.05);
    }
    return grid;
}

TEST(PathPlanner, PassesADoorwayAtItsMiddleAndNeverThroughWalls) {
    // A wall across x = 30 with a doorway of rows 25 to 34.
    std::vector<std::pair<int, int>> walls;
    for (int y = 0; y < 60; ++y)
        if (y < 25 || y > 34) walls.push_back({30, y});
    OccupancyGrid grid = openGrid(walls);
    PathPlanner planner(grid);
    const std::vector<int> path = planner.plan(grid, grid.index(5, 5), grid.index(55, 5));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), grid.index(5, 5));
    EXPECT_EQ(path.back(), grid.index(55, 5));
    bool crossed = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const int cell = path[i];
        EXPECT_EQ(grid.state(cell), OccupancyGrid::FREE);
        if (cell % 60 == 30) {
            crossed = true;
            EXPECT_NE(grid.clearance(cell), OccupancyGrid::TOO_NEAR) << "row " << cell / 60;
        }
        if (i > 0) {
            EXPECT_LE(std::abs(cell % 60 - path[i - 1] % 60), 1);
            EXPECT_LE(std::abs(cell / 60 - path[i - 1] / 60), 1);
        }
    }
    EXPECT_TRUE(crossed);
    // Closed, the wall leaves no way through; an unknown goal is no goal.
    walls.clear();
    for (int y = 0; y < 60; ++y) walls.push_back({30, y});
    OccupancyGrid closed = openGrid(walls);
    EXPECT_TRUE(planner.plan(closed, closed.index(5, 5), closed.index(55, 5)).empty());
    // A wall of cells touching only at their corners seals as well: no step cuts a corner.
    walls.clear();
    for (int i = 0; i < 60; ++i) walls.push_back({i, i});
    OccupancyGrid diagonal = openGrid(walls);
    EXPECT_TRUE(planner.plan(diagonal, diagonal.index(5, 55), diagonal.index(55, 5)).empty());
    OccupancyGrid unknown(60, 60, 0.06, 0.1);
    unknown.markFree(unknown.index(5, 5));
    EXPECT_TRUE(planner.plan(unknown, unknown.index(5, 5), unknown.index(6, 5)).empty());
}

TEST(WheelFollower, KeysBringTheWorldsSpeedsToThoseWanted) {
    const MapPainter floor(60, 60, 0);
    struct Case {
        double left, right;
    };
    const double cruise = wheels::cruiseSpeed();
    EXPECT_NEAR(cruise, 0.27, 1e-6);
    for (const Case& c : {Case{cruise, cruise}, Case{0.1, 0.2}, Case{-0.05, 0.15},
                          Case{-cruise, cruise}, Case{0.0, 0.0}}) {
        RobotWorld world = floor.build();
        double left = 0.0, right = 0.0;
        for (int step = 0; step < 300; ++step) {
            world.advance(STEP_SECONDS,
                          wheels::keysToward(world.leftSpeed, world.rightSpeed, c.left, c.right));
            if (step >= 200) {
                left += world.leftSpeed / 100.0;
                right += world.rightSpeed / 100.0;
            }
        }
        EXPECT_NEAR(left, c.left, 0.01) << c.left << " " << c.right;
        EXPECT_NEAR(right, c.right, 0.01) << c.left << " " << c.right;
    }
}

// A closed room of 0.7 x 0.7 world units with a pillar, on a map of 120 x 120 cells.
MapPainter closedRoom() {
    MapPainter room(120, 120, 255);
    room.paint(46, 74, 46, 74, 0);
    room.paint(62, 66, 66, 70, 255);
    return room;
}

// Runs the explorer at the wheel of `world` through the runner's state lines; returns its answers.
std::vector<std::string> drive(RobotWorld& world, Explorer& explorer, long long steps,
                               int& collisions) {
    std::vector<std::string> answers;
    bool collided = false;
    collisions = 0;
    for (long long n = 0; n < steps; ++n) {
        std::string line = stateLine(world, n, collided);
        line.pop_back();
        RobotState state;
        EXPECT_EQ(readRobotState(line, state), "");
        const DriveKeys keys = explorer.answer(state);
        answers.push_back(keys.word());
        collided = world.advance(STEP_SECONDS, keys);
        collisions += collided;
    }
    return answers;
}

// The closed room with grey ground (blue 96) under the start, where the rays end at once: the
// robot drives blind off it, and only then, seeing, takes its first goal.
MapPainter closedRoomGreyAtTheStart() {
    MapPainter room = closedRoom();
    room.paint(55, 62, 55, 65, 96);
    return room;
}

TEST(Explorer, ExploresAClosedRoomThenHoldsStillTheSameWayEveryTime) {
    const struct {
        const char* room;
        MapPainter (*paint)();
        double share;  // of the reachable floor seen at least
    } cases[] = {{"closed", closedRoom, 0.97},
                 {"grey under the start", closedRoomGreyAtTheStart, 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        ExplorerSettings settings;
        settings.width = settings.height = 120;
        RobotWorld world = c.paint().build();
        Coverage coverage(world);
        Explorer explorer(settings);
        int collisions = 0;
        const std::vector<std::string> answers = drive(world, explorer, 4000, collisions);
        EXPECT_TRUE(explorer.done());
        EXPECT_LE(collisions, 2);
        // Done, it holds no key: the last answers are all "-".
        ASSERT_GE(answers.size(), 100u);
        for (std::size_t i = answers.size() - 100; i < answers.size(); ++i)
            EXPECT_EQ(answers[i], "-");
        EXPECT_GE(double(coverage.countSeenPlain(world)) / double(coverage.reachableCells()),
                  c.share);

        RobotWorld again = c.paint().build();
        Explorer second(settings);
        EXPECT_EQ(drive(again, second, 4000, collisions), answers);
    }
}

// A closed room of 1.2 x 1.2 world units with two pillars, on a map of 200 x 200 cells: room
// for two robots and more than one frontier at a time.
MapPainter teamRoom() {
    MapPainter room(200, 200, 255);
    room.paint(60, 140, 60, 140, 0);
    room.paint(85, 92, 80, 110, 255);
    room.paint(110, 117, 95, 125, 255);
    return room;
}

// Runs the explorer at the wheels of the team of `world`, calling `check` after each exchange.
template <typename Check>
void driveTeam(RobotWorld& world, Explorer& explorer, long long steps, Check check) {
    const int robots = world.robotCount();
    std::vector<Contact> contacts(static_cast<std::size_t>(robots), Contact());
    std::vector<RobotState> states(static_cast<std::size_t>(robots));
    for (long long n = 0; n < steps; ++n) {
        for (int k = 0; k < robots; ++k) {
            std::string line = stateLine(world, n, contacts[std::size_t(k)].any(), k);
            line.pop_back();
            ASSERT_EQ(readRobotState(line, states[std::size_t(k)]), "");
        }
        const std::vector<DriveKeys> keys = explorer.answer(states);
        ASSERT_EQ(keys.size(), std::size_t(robots));
        check(keys);
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data());
    }
}

TEST(Explorer, ATeamsRobotsTakeFrontiersApartAndExploreTheRoomTogether) {
    ExplorerSettings settings;
    settings.width = settings.height = 200;
    settings.robots = 2;
    settings.progressTimeout = 5;  // a goal behind a pillar is soon given up
    settings.claimRadius = 0.5;    // wider than the default, which the goals must keep
    const auto build = [] {
        RobotWorld world = teamRoom().build();
        world.setRobotCount(2);
        placeRobot(world.robot(0), {1.1, 1.1, 0.0});
        placeRobot(world.robot(1), {1.9, 1.9, 180.0});
        return world;
    };
    RobotWorld world = build();
    Coverage coverage(world);
    Explorer explorer(settings);
    const OccupancyGrid& grid = explorer.grid();
    long long bothDriving = 0;
    std::vector<DriveKeys> answers;
    driveTeam(world, explorer, 3500, [&](const std::vector<DriveKeys>& keys) {
        answers.insert(answers.end(), keys.begin(), keys.end());
        const int a = explorer.goal(0);
        const int b = explorer.goal(1);
        if (a < 0 || b < 0) return;
        ++bothDriving;
        // Never one goal, nor two of one frontier: each goal's frontier was left to its robot.
        ASSERT_GT(std::hypot(grid.centreX(a) - grid.centreX(b), grid.centreY(a) - grid.centreY(b)),
                  settings.claimRadius);
    });
    EXPECT_GT(bothDriving, 1500);
    EXPECT_TRUE(explorer.done());
    EXPECT_GE(double(coverage.countSeenPlain(world)) / double(coverage.reachableCells()), 0.97);
    // Each robot has seen a good part of the room itself.
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t* seen = world.seenBy(k);
        long long own = 0;
        for (std::size_t i = 0; i < world.seenStride; ++i) own += __builtin_popcount(seen[i]);
        EXPECT_GT(double(own) / double(coverage.reachableCells()), 0.25) << "robot " << k + 1;
    }

    // The same lines, the same answers.
    RobotWorld again = build();
    Explorer second(settings);
    std::size_t at = 0;
    driveTeam(again, second, 3500, [&](const std::vector<DriveKeys>& keys) {
        for (const DriveKeys& key : keys) ASSERT_EQ(key.word(), answers[at++].word());
    });
}

TEST(Explorer, ARayEndingAtAnotherRobotLearnsNoObstacleThere) {
    // Two robots face each other 0.12 apart on open floor; each one's middle rays end at the
    // other's axle.
    RobotWorld world = MapPainter(300, 300, 0).build();
    world.setRobotCount(2);
    placeRobot(world.robot(0), {1.5, 1.5, 0.0});
    placeRobot(world.robot(1), {1.62, 1.5, 180.0});
    ExplorerSettings settings;
    settings.width = settings.height = 300;
    Explorer alone(settings);
    settings.robots = 2;
    Explorer team(settings);
    const DriveKeys none[2];
    Contact contacts[2];
    for (long long n = 0; n < 4; ++n) {
        std::vector<RobotState> states(2);
        for (int k = 0; k < 2; ++k) {
            std::string line = stateLine(world, n, false, k);
            line.pop_back();
            ASSERT_EQ(readRobotState(line, states[std::size_t(k)]), "");
        }
        alone.answer(states[0]);
        team.answer(states);
        world.advanceTeam(STEP_SECONDS, none, contacts);
    }
    const auto occupied = [](const OccupancyGrid& grid) {
        int count = 0;
        for (int cell = 0; cell < grid.width() * grid.height(); ++cell)
            count += grid.state(cell) == OccupancyGrid::OCCUPIED;
        return count;
    };
    // Robot 1 alone cannot tell the other robot from a wall; the team knows where its robots are.
    EXPECT_GT(occupied(alone.grid()), 5);
    EXPECT_EQ(occupied(team.grid()), 0);
    EXPECT_EQ(team.grid().state(team.grid().cellOf(1.55, 1.5)), OccupancyGrid::FREE);
}

TEST(ExplorerRobot, AGoalGivenBackKeepsItsTimeWithoutProgress) {
    // A robot standing at (1, 1.5) facing +x, the floor seen free ahead of it to a frontier.
    ExplorerSettings settings;
    settings.width = settings.height = 120;
    SharedMap map(settings);
    map.grid.castRay(1.0, 1.5, 1.0, 0.0, RAY_BOUND);
    map.frontiers.update(map.grid);
    const int here = map.grid.cellOf(1.0, 1.5);
    const int goal = map.grid.cellOf(1.19, 1.5);
    ASSERT_TRUE(map.frontiers.isFrontier(goal));
    RobotState state;
    state.leftX = state.rightX = 1.0;
    state.leftY = 1.55;
    state.rightY = 1.45;
    state.ranges.fill(RAY_BOUND);
    ExplorerRobot robot(settings, map, 0);
    robot.see(state);
    robot.learnt();
    robot.takeGoal(goal, {here, goal}, 0);
    // Released and given the same goal back every second while it stands still, it gives the
    // goal up once it has held it for the progress timeout, as if it had held it all along; a
    // goal other than the one it was released from is not resumed.
    const long long timeout = llround(settings.progressTimeout * STEPS_PER_SECOND);
    for (state.step = 1; state.step <= timeout + 1; ++state.step) {
        robot.see(state);
        robot.decide(state);
        if (state.step % STEPS_PER_SECOND != 0) continue;
        ASSERT_EQ(robot.claim(), goal) << "step " << state.step;
        robot.release();
        ASSERT_FALSE(robot.resume(here));
        ASSERT_TRUE(robot.resume(goal));
    }
    EXPECT_EQ(robot.claim(), -1);
    EXPECT_EQ(map.givenUp, std::vector<int>{goal});
}

TEST(RobotState, RefusesWhatIsNoStateLine) {
    std::string good = "12 0.12 1.4 1.5 1.5 1.4 0.1 0.2 0";
    for (int k = 0; k < FAN_RAY_COUNT; ++k) good += " 0.200";
    RobotState state;
    ASSERT_EQ(readRobotState(good, state), "");
    EXPECT_EQ(state.step, 12);
    EXPECT_DOUBLE_EQ(state.rightSpeed, 0.2);
    EXPECT_DOUBLE_EQ(state.ranges[132], 0.2);
    struct Case {
        std::string line, says;
    };
    for (const Case& c : {Case{"", "field 1 is missing"},
                          Case{good.substr(0, good.size() - 6), "field 142 is missing"},
                          Case{good + " 0.200", "more than 142 fields"},
                          Case{"x" + good, "bad step"}, Case{"-1" + good.substr(2), "bad step"},
                          Case{good.substr(0, 3) + "nan" + good.substr(7), "is not a number"},
                          Case{good.substr(0, 32) + "2" + good.substr(33), "collided is neither"},
                          Case{good.substr(0, good.size() - 5) + "0.700", "range 133 lies outside"},
                          Case{good + " ", "more than 142 fields"}}) {
        const std::string wrong = readRobotState(c.line, state);
        EXPECT_NE(wrong.find(c.says), std::string::npos) << c.line.substr(0, 40) << ": " << wrong;
    }
}

}  // namespace
