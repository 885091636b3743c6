#include "frontier/occupancy_grid.h"

#include <algorithm>
#include <cmath>

#include "world/map_view.h"
#include "world/sensor_fan.h"

namespace {

// A ray ends once the obstacle values it met add up past RAY_SUM_LIMIT, sampled every
// RAY_INCREMENT: in a wall (values near 1) six samples past its face.
constexpr double WALL_DEPTH = (RAY_SUM_LIMIT + 1.0) * RAY_INCREMENT;
// A ray that ended this much short of the full range met something.
constexpr double FULL_RANGE_SLACK = RAY_INCREMENT * 0.5;

}  // namespace

OccupancyGrid::OccupancyGrid(int width, int height, double bodyRadius, double nearRadius)
    : width_(width),
      height_(height),
      cellWidth_(WORLD_SIZE / double(width)),
      cellHeight_(WORLD_SIZE / double(height)),
      cellSize_(std::min(cellWidth_, cellHeight_)),
      state_(std::size_t(width) * height, UNKNOWN),
      clearance_(std::size_t(width) * height, OPEN) {
    const int reachX = int(std::ceil(nearRadius / cellWidth_));
    const int reachY = int(std::ceil(nearRadius / cellHeight_));
    for (int dy = -reachY; dy <= reachY; ++dy)
        for (int dx = -reachX; dx <= reachX; ++dx) {
            const double d = std::hypot(dx * cellWidth_, dy * cellHeight_);
            if (d <= bodyRadius)
                stamp_.push_back({dx, dy, TOO_NEAR});
            else if (d <= nearRadius)
                stamp_.push_back({dx, dy, NEAR});
        }
}

int OccupancyGrid::cellOf(double x, double y) const {
    const int cx = MapView::cellCoordinate(float(x), width_);
    const int cy = MapView::cellCoordinate(float(y), height_);
    return contains(cx, cy) ? index(cx, cy) : -1;
}

void OccupancyGrid::setState(int cell, State state) {
    state_[cell] = state;
    changed_.push_back(cell);
    if (state != OCCUPIED) return;
    const int x = cell % width_;
    const int y = cell / width_;
    for (const Stamp& s : stamp_) {
        const int sx = x + s.dx;
        const int sy = y + s.dy;
        if (!contains(sx, sy)) continue;
        std::uint8_t& level = clearance_[std::size_t(index(sx, sy))];
        if (level < s.level) level = s.level;
    }
}

void OccupancyGrid::markFree(int cell) {
    if (cell >= 0 && state_[cell] == UNKNOWN) setState(cell, FREE);
}

bool OccupancyGrid::hits(double range) {
    return range < RAY_BOUND - FULL_RANGE_SLACK;
}

void OccupancyGrid::castRay(double x, double y, double dx, double dy, double range, bool obstacle) {
    const bool hit = hits(range);
    const double freeTo = hit ? range - WALL_DEPTH : range;
    if (freeTo > 0.0) {
        // Every cell the free part of the ray crosses, one after the other (a grid walk: the next
        // cell is across the nearer of the two cell edges ahead).
        const double gx = x / cellWidth_;
        const double gy = y / cellHeight_;
        const double ex = (x + dx * freeTo) / cellWidth_;
        const double ey = (y + dy * freeTo) / cellHeight_;
        int cx = int(std::floor(gx));
        int cy = int(std::floor(gy));
        const int endX = int(std::floor(ex));
        const int endY = int(std::floor(ey));
        const int stepX = ex > gx ? 1 : -1;
        const int stepY = ey > gy ? 1 : -1;
        const double spanX = std::abs(ex - gx);
        const double spanY = std::abs(ey - gy);
        const double deltaX = spanX > 0.0 ? 1.0 / spanX : HUGE_VAL;
        const double deltaY = spanY > 0.0 ? 1.0 / spanY : HUGE_VAL;
        double nextX = spanX > 0.0 ? (stepX > 0 ? cx + 1 - gx : gx - cx) * deltaX : HUGE_VAL;
        double nextY = spanY > 0.0 ? (stepY > 0 ? cy + 1 - gy : gy - cy) * deltaY : HUGE_VAL;
        for (int left = std::abs(endX - cx) + std::abs(endY - cy);; --left) {
            if (!contains(cx, cy)) return;
            const int cell = index(cx, cy);
            if (state_[cell] == UNKNOWN) setState(cell, FREE);
            if (left == 0) break;
            if (nextX < nextY) {
                cx += stepX;
                nextX += deltaX;
            } else {
                cy += stepY;
                nextY += deltaY;
            }
        }
    }
    // A ray that ends this near began on grey ground, which stops it as a wall does: it says
    // nothing of what lies at its end.
    if (!hit || range <= BLIND_RANGE || !obstacle) return;
    const int end = cellOf(x + dx * range, y + dy * range);
    if (end >= 0 && state_[end] != OCCUPIED) setState(end, OCCUPIED);
}
