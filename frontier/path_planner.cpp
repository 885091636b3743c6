/*
 * Finds paths over free cells with a weighted A* search that makes cells near obstacles or other
 * robots dearer. placeRobots only stores where the team stands; the next plan marks the discs
 * around those places once, and later plans reuse them until robots are placed again. Costs,
 * parents and robot marks live in grid-sized arrays that carry generation stamps, so a new search
 * starts without clearing them. The grid passed in must keep the size the arrays were made for.
 */
#include "frontier/path_planner.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplies the length of a step by the clearance of the cell it enters, so tight cells are
// dearer but not barred.
float stepFactor(OccupancyGrid::Clearance clearance) {
    switch (clearance) {
        case OccupancyGrid::TOO_NEAR:
            return PathPlanner::TOO_NEAR_COST;
        case OccupancyGrid::NEAR:
            return PathPlanner::NEAR_COST;
        default:
            return 1.0f;
    }
}

// The octile distance between two cells (the cost of the cheapest path with nothing in the way)
// weighted by HEURISTIC_WEIGHT: the search heads for the goal and looks at far fewer cells, for a
// path at most that much dearer than the cheapest.
constexpr float HEURISTIC_WEIGHT = 1.5f;
// For cells 3 columns and 4 rows apart: 4 + 0.414 * 3 is about 5.24, and weighted by 1.5 about
// 7.86.
float octile(int width, int a, int b) {
    const int dx = std::abs(a % width - b % width);
    const int dy = std::abs(a / width - b / width);
    return HEURISTIC_WEIGHT * (float(std::max(dx, dy)) + 0.41421356f * float(std::min(dx, dy)));
}

}  // namespace

PathPlanner::PathPlanner(const OccupancyGrid& grid)
    : cost_(std::size_t(grid.width()) * grid.height()),
      parent_(std::size_t(grid.width()) * grid.height()),
      stamp_(std::size_t(grid.width()) * grid.height(), 0) {}

void PathPlanner::placeRobots(const OccupancyGrid& grid,
                              std::vector<std::pair<double, double>> midpoints) {
    robots_ = std::move(midpoints);
    robotsStamped_ = false;
    // The robot arrays are made at the first call, so a planner that is never given robots does
    // without them.
    if (robotStamp_.empty()) {
        robotStamp_.assign(std::size_t(grid.width()) * grid.height(), 0);
        robotAt_.assign(robotStamp_.size(), 0);
    }
}

void PathPlanner::stampRobots(const OccupancyGrid& grid) {
    robotsStamped_ = true;
    if (++robotGeneration_ == 0) {
        std::fill(robotStamp_.begin(), robotStamp_.end(), 0);
        robotGeneration_ = 1;
    }
    // Rounded up and measured by the smaller cell edge, so the disc covers at least the robot's
    // radius along both axes.
    const int reach = int(std::ceil(ROBOT_RADIUS / grid.cellSize()));
    for (std::size_t k = 0; k < robots_.size(); ++k) {
        const int centre = grid.cellOf(robots_[k].first, robots_[k].second);
        if (centre < 0) continue;
        const int cx = centre % grid.width();
        const int cy = centre / grid.width();
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                if (dx * dx + dy * dy > reach * reach || !grid.contains(cx + dx, cy + dy)) continue;
                const int cell = grid.index(cx + dx, cy + dy);
                robotStamp_[std::size_t(cell)] = robotGeneration_;
                robotAt_[std::size_t(cell)] = std::uint16_t(k);
            }
    }
}

std::vector<int> PathPlanner::plan(const OccupancyGrid& grid, int start, int goal, int robot) {
    // The goal must be free, but the start need not be: only cells stepped into are checked, so a
    // robot standing on a cell not known to be free can still plan its way out.
    if (start < 0 || goal < 0 || grid.state(goal) != OccupancyGrid::FREE) return {};
    if (!robotsStamped_) stampRobots(grid);
    const bool team = !robots_.empty();
    if (++generation_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        generation_ = 1;
    }
    const int width = grid.width();
    const int height = grid.height();
    // Ties in f go to the cell of the smaller index, so that the path is the same every time.
    const auto later = [](const Open& a, const Open& b) {
        return a.f > b.f || (a.f == b.f && a.cell > b.cell);
    };
    heap_.clear();
    // cost_ and parent_ hold meaning only where stamp_ equals the current generation. The parent
    // -1 marks the start and ends the walk back from the goal.
    cost_[start] = 0.0f;
    parent_[start] = -1;
    stamp_[start] = generation_;
    heap_.push_back({octile(width, start, goal), start});
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const Open open = heap_.back();
        heap_.pop_back();
        const int cell = open.cell;
        const float here = cost_[cell];
        // A cheaper way to a cell pushes a second entry and leaves the old one in the heap. The
        // old one's f is then above the cell's present cost plus its estimate, and it is dropped
        // here.
        if (open.f > here + octile(width, cell, goal)) continue;  // reached cheaper since
        if (cell == goal) {
            std::vector<int> path;
            for (int at = goal; at != -1; at = parent_[at]) path.push_back(at);
            std::reverse(path.begin(), path.end());
            return path;
        }
        const int x = cell % width;
        const int y = cell / width;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
                const int next = ny * width + nx;
                if (grid.state(next) != OccupancyGrid::FREE) continue;
                // No corner cut between two cells that are not both free.
                if (dx != 0 && dy != 0 &&
                    (grid.state(y * width + nx) != OccupancyGrid::FREE ||
                     grid.state(ny * width + x) != OccupancyGrid::FREE))
                    continue;
                const float length = dx != 0 && dy != 0 ? 1.41421356f : 1.0f;
                float factor = stepFactor(grid.clearance(next));
                // Another robot's disc raises the cost without blocking, so a path through it
                // remains possible where there is no other. The planning robot's own disc is left
                // out, and max keeps a cell near a wall from becoming cheaper.
                if (team && robotStamp_[std::size_t(next)] == robotGeneration_ &&
                    robotAt_[std::size_t(next)] != robot)
                    factor = std::max(factor, ROBOT_COST);
                const float reached = here + length * factor;
                // A cell may be reached again after it was expanded: the weighted estimate can
                // settle it too dear at first, so a lower cost is taken whenever one turns up.
                if (stamp_[next] == generation_ && cost_[next] <= reached) continue;
                stamp_[next] = generation_;
                cost_[next] = reached;
                parent_[next] = cell;
                heap_.push_back({reached + octile(width, next, goal), next});
                std::push_heap(heap_.begin(), heap_.end(), later);
            }
    }
    // The heap ran dry, so no chain of free cells joins start and goal. A start equal to the goal
    // gives a path of one cell instead.
    return {};
}
