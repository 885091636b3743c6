#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "frontier/occupancy_grid.h"

// Short paths over the grid's free cells (weighted A*, eight neighbours), dearer near what is
// occupied: a cell where the robot's axle would touch something costs TOO_NEAR_COST times a step,
// one a little further NEAR_COST times, so that paths keep off walls and only pass that close where
// there is no other way (a start beside a wall). Unknown and occupied cells are never entered.
// A team's robots keep off the cells about each other's axles where they can (ROBOT_COST).
class PathPlanner {
  public:
    static constexpr float NEAR_COST = 3.0f;
    static constexpr float TOO_NEAR_COST = 25.0f;
    static constexpr float ROBOT_COST = 25.0f;
    // The cells about another robot's axle midpoint that a path keeps off: where two axles
    // could touch.
    static constexpr double ROBOT_RADIUS = 0.1;

    explicit PathPlanner(const OccupancyGrid& grid);

    // Where a team's robots stand now (their axle midpoints, robot 1's first), for the paths
    // planned until the next call.
    void placeRobots(const OccupancyGrid& grid, std::vector<std::pair<double, double>> midpoints);
    // The cells from `start` to `goal`, both included, or nothing where no path joins them. The
    // start cell is taken as free whatever the grid says: the robot stands on it. A path for
    // robot `robot` (from 0) of a team placed keeps off the others.
    std::vector<int> plan(const OccupancyGrid& grid, int start, int goal, int robot = 0);

  private:
    // Marks each cell about a placed robot with that robot, once for the paths of one placing.
    void stampRobots(const OccupancyGrid& grid);
    std::vector<std::pair<double, double>> robots_;
    bool robotsStamped_ = true;
    std::vector<std::uint32_t> robotStamp_;
    std::vector<std::uint16_t> robotAt_;
    std::uint32_t robotGeneration_ = 0;

    std::vector<float> cost_;
    std::vector<int> parent_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t generation_ = 0;
    struct Open {
        float f;
        int cell;
    };
    std::vector<Open> heap_;
};
