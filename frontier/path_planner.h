#pragma once

#include <cstdint>
#include <vector>

#include "frontier/occupancy_grid.h"

// Short paths over the grid's free cells (weighted A*, eight neighbours), dearer near what is
// occupied: a cell where the robot's axle would touch something costs TOO_NEAR_COST times a step,
// one a little further NEAR_COST times, so that paths keep off walls and only pass that close where
// there is no other way (a start beside a wall). Unknown and occupied cells are never entered.
class PathPlanner {
  public:
    static constexpr float NEAR_COST = 3.0f;
    static constexpr float TOO_NEAR_COST = 25.0f;

    explicit PathPlanner(const OccupancyGrid& grid);

    // The cells from `start` to `goal`, both included, or nothing where no path joins them. The
    // start cell is taken as free whatever the grid says: the robot stands on it.
    std::vector<int> plan(const OccupancyGrid& grid, int start, int goal);

  private:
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
