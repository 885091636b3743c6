#pragma once

#include <cstdint>
#include <vector>

#include "frontier/occupancy_grid.h"

// A frontier: free cells side by side (diagonals too), each next to an unknown one.
struct Frontier {
    std::vector<int> cells;
};

// The grid's frontier cells, kept up to date from the cells that changed: a cell and its four
// neighbours are looked at again when it changes, so an update costs what the rays changed, not
// the grid's size.
class FrontierCells {
  public:
    explicit FrontierCells(const OccupancyGrid& grid);

    // Takes in the grid's changed cells (and empties their list).
    void update(OccupancyGrid& grid);
    bool isFrontier(int cell) const { return flag_[cell] != 0; }
    // The frontiers of the current frontier cells, each at least `minCells` cells, in the order
    // of their first cell's index.
    std::vector<Frontier> frontiers(std::size_t minCells);
    // How many frontier cells there are.
    std::size_t count() const { return count_; }
    // How many times a cell has become or stopped being a frontier cell.
    unsigned long long changes() const { return changes_; }

  private:
    void review(const OccupancyGrid& grid, int cell);

    int width_;
    int height_;
    std::vector<std::uint8_t> flag_;
    std::vector<std::uint8_t> listed_;
    std::vector<int> list_;  // every frontier cell, and cells that were one since the last sort
    std::size_t count_ = 0;
    unsigned long long changes_ = 0;
    std::vector<std::uint32_t> seen_;
    std::uint32_t generation_ = 0;
};
