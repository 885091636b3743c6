#pragma once

#include <vector>

#include "frontier/explorer_settings.h"
#include "frontier/frontier_cells.h"
#include "frontier/occupancy_grid.h"
#include "frontier/path_planner.h"
#include "world/robot_world.h"

// The robot is its axle, half of it either side of the midpoint; a path keeps a little more
// than that off what is occupied where it can, and gives a wall a wider berth still.
constexpr double HALF_AXLE = 0.5 * AXLE_LENGTH;
constexpr double BODY_RADIUS = HALF_AXLE + 0.01;
constexpr double NEAR_RADIUS = HALF_AXLE + 0.05;

// What the robots of one explorer share (one robot alone, or a team): the grid learnt from
// every robot's rays, its frontier cells, the planner, and the goals given up for good.
struct SharedMap {
    explicit SharedMap(const ExplorerSettings& settings)
        : grid(settings.width, settings.height, BODY_RADIUS, NEAR_RADIUS),
          frontiers(grid),
          planner(grid) {}

    OccupancyGrid grid;
    FrontierCells frontiers;
    PathPlanner planner;
    std::vector<int> givenUp;
};
