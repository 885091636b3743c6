#pragma once

#include <vector>

#include "frontier/explorer_robot.h"
#include "frontier/explorer_settings.h"
#include "frontier/robot_state.h"
#include "frontier/shared_map.h"

// Frontier-based exploration, of one robot or of a team sharing one grid: it learns the floor
// from every robot's rays, drives each robot to a frontier of the lowest cost (potential_scale
// x distance - gain_scale x size, both in cells) along a path over the free cells it knows,
// looks about on arrival, gives up a goal it makes no progress toward, and once no frontier is
// left holds no key at all. A team's robots take different frontiers: while robots want goals,
// the (robot, frontier) pair of the least cost is taken, and that frontier, with those within
// the claim radius of the goal, is left to that robot; every so often the driving robots are
// given goals afresh in the same way. The same lines give the same answers.
class Explorer {
  public:
    explicit Explorer(const ExplorerSettings& settings);
    // Its robots hold on to its settings and map.
    Explorer(const Explorer&) = delete;
    Explorer& operator=(const Explorer&) = delete;

    int robots() const { return int(robots_.size()); }
    // The keys for each robot to hold until the next exchange, for their states (one a robot,
    // robot 1's first, all of one step).
    std::vector<DriveKeys> answer(const std::vector<RobotState>& states);
    // A robot alone's.
    DriveKeys answer(const RobotState& state) { return answer(std::vector<RobotState>{state})[0]; }
    // Whether every robot has explored or given up every frontier.
    bool done() const;
    // The cell robot `k` (from 0) drives to, -1 while it has none.
    int goal(int k) const { return robots_[std::size_t(k)].claim(); }
    const OccupancyGrid& grid() const { return map_.grid; }

  private:
    // Marks the grid from robot k's rays (of `states`): a ray that ended at another robot met no
    // obstacle.
    void learn(std::size_t k, const std::vector<RobotState>& states);
    // Which way robot k backs off after a collision: forward (+1) from another robot that
    // touches it from behind, backward (-1) from one ahead or a wall, or not at all (0) while
    // the other robot of a later number moves away from it.
    double away(std::size_t k, const std::vector<RobotState>& states) const;
    // Gives goals to the robots that want one, pair by pair of the least cost.
    void assignGoals(long long step);

    ExplorerSettings settings_;
    SharedMap map_;
    std::vector<ExplorerRobot> robots_;
    long long reassignedAt_ = 0;  // the step of the last assignment of every goal afresh
};
