/*
 * Keeps the set of frontier cells in step with the grid and groups it into frontiers on request.
 * The grid's change list drives update, which rechecks each changed cell and its four neighbours
 * and flips flags. Candidates gather in an unsorted list, and frontiers() later prunes, sorts and
 * flood-fills it. Call update after the grid changes and before asking for frontiers, or the flags
 * lag behind the grid.
 */
#include "frontier/frontier_cells.h"

#include <algorithm>

FrontierCells::FrontierCells(const OccupancyGrid& grid)
    : width_(grid.width()),
      height_(grid.height()),
      flag_(std::size_t(width_) * height_, 0),
      listed_(std::size_t(width_) * height_, 0),
      seen_(std::size_t(width_) * height_, 0) {}

// Settles one cell's flag from the grid as it stands now. The x and y guards stop a neighbour
// index from wrapping: at width 600, cell 600 has x = 0, and cell 599 ends the row above.
void FrontierCells::review(const OccupancyGrid& grid, int cell) {
    bool frontier = false;
    if (grid.state(cell) == OccupancyGrid::FREE) {
        const int x = cell % width_;
        const int y = cell / width_;
        frontier = (x > 0 && grid.state(cell - 1) == OccupancyGrid::UNKNOWN) ||
                   (x + 1 < width_ && grid.state(cell + 1) == OccupancyGrid::UNKNOWN) ||
                   (y > 0 && grid.state(cell - width_) == OccupancyGrid::UNKNOWN) ||
                   (y + 1 < height_ && grid.state(cell + width_) == OccupancyGrid::UNKNOWN);
    }
    // Only a real flip goes on, so a cell looked at several times in one update is counted once.
    if (frontier == (flag_[cell] != 0)) return;
    flag_[cell] = frontier;
    ++changes_;
    if (frontier) {
        ++count_;
        // A cell that stopped being a frontier stays listed until the next pruning; if it turns
        // back before then, this keeps it from being listed twice.
        if (!listed_[cell]) {
            listed_[cell] = 1;
            list_.push_back(cell);
        }
    } else {
        --count_;
    }
}

void FrontierCells::update(OccupancyGrid& grid) {
    std::vector<int>& changed = grid.changedCells();
    for (const int cell : changed) {
        const int x = cell % width_;
        const int y = cell / width_;
        review(grid, cell);
        if (x > 0) review(grid, cell - 1);
        if (x + 1 < width_) review(grid, cell + 1);
        if (y > 0) review(grid, cell - width_);
        if (y + 1 < height_) review(grid, cell + width_);
    }
    changed.clear();
}

std::vector<Frontier> FrontierCells::frontiers(std::size_t minCells) {
    // Cells that are no longer frontier cells leave the list; the rest are taken in index order,
    // so that the frontiers come out the same whatever order the rays found them in.
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [this](int cell) {
                                   if (flag_[cell]) return false;
                                   listed_[cell] = 0;
                                   return true;
                               }),
                list_.end());
    std::sort(list_.begin(), list_.end());
    // A cell is seen when its mark equals the current generation, which spares clearing the array
    // on each call. When the counter wraps to 0, old marks could match again, so they are wiped.
    if (++generation_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        generation_ = 1;
    }
    std::vector<Frontier> found;
    std::vector<int> queue;
    for (const int first : list_) {
        if (seen_[first] == generation_) continue;
        Frontier frontier;
        queue.assign(1, first);
        seen_[first] = generation_;
        while (!queue.empty()) {
            const int cell = queue.back();
            queue.pop_back();
            frontier.cells.push_back(cell);
            const int x = cell % width_;
            const int y = cell / width_;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || nx >= width_ || ny < 0 || ny >= height_) continue;
                    const int next = ny * width_ + nx;
                    if (!flag_[next] || seen_[next] == generation_) continue;
                    // Marked when queued, not when taken out, so a cell with several frontier
                    // neighbours enters the queue once.
                    seen_[next] = generation_;
                    queue.push_back(next);
                }
        }
        if (frontier.cells.size() >= minCells) found.push_back(std::move(frontier));
    }
    return found;
}
