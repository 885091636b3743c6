#include <algorithm>
#include <cmath>

#include "world/coverage.h"
#include "world/robot_world.h"
#include "world/sensor_fan.h"

namespace {

// Cells beyond the reach of a step's samples, on each side, for the roundings of the samples'
// points and of the box's own arithmetic.
constexpr int MARGIN_CELLS = 2;

static_assert(MARK_ROBOT == MARK_FREE + 1, "the seen marks are tested as one range");

struct CellBox {
    int firstColumn;
    int lastColumn;
    int firstRow;
    int lastRow;
};

// The cells a step can have marked, given the pose it ended in: the sensor fan reaches less than
// RAY_BOUND from the axle's midpoint, and the axle sweep runs along the axle from 0.2 of its
// length behind the left wheel to 0.2 beyond the right one. The whole grid when the pose is not
// a finite one.
CellBox reachOfStep(const RobotWorld& world) {
    const Vec2 middle = world.axleMidpoint();
    const double axleX = double(world.rightWheel.x) - world.leftWheel.x;
    const double axleY = double(world.rightWheel.y) - world.leftWheel.y;
    const double xs[] = {middle.x - RAY_BOUND, middle.x + RAY_BOUND,
                         world.leftWheel.x - 0.2 * axleX, world.leftWheel.x + 1.2 * axleX};
    const double ys[] = {middle.y - RAY_BOUND, middle.y + RAY_BOUND,
                         world.leftWheel.y - 0.2 * axleY, world.leftWheel.y + 1.2 * axleY};
    const auto [minX, maxX] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [minY, maxY] = std::minmax_element(std::begin(ys), std::end(ys));
    const CellBox whole{0, world.width - 1, 0, world.height - 1};
    if (!std::isfinite(*minX + *maxX + *minY + *maxY)) return whole;
    const double perX = world.width / double(world.size);
    const double perY = world.height / double(world.size);
    const auto clampTo = [](double v, int last) {
        return int(std::min(std::max(v, 0.0), double(last)));
    };
    return {clampTo(std::floor(*minX * perX) - MARGIN_CELLS, whole.lastColumn),
            clampTo(std::floor(*maxX * perX) + MARGIN_CELLS, whole.lastColumn),
            clampTo(std::floor(*minY * perY) - MARGIN_CELLS, whole.lastRow),
            clampTo(std::floor(*maxY * perY) + MARGIN_CELLS, whole.lastRow)};
}

}  // namespace

long long Coverage::update(const RobotWorld& world) {
    const CellBox box = reachOfStep(world);
    const std::uint8_t* const marks = world.known.cells.data();
    std::uint8_t* const unseen = unseen_.data();
    long long added = 0;
    for (int row = box.firstRow; row <= box.lastRow; ++row) {
        const std::size_t start = std::size_t(row) * world.width;
        // Byte arithmetic without branches, so that the row vectorises: a cell is newly seen
        // where it is still unseen and now marks free or track (MARK_FREE, MARK_ROBOT = 2, 3).
        unsigned rowAdded = 0;
        for (int column = box.firstColumn; column <= box.lastColumn; ++column) {
            const std::size_t i = start + column;
            const std::uint8_t now = std::uint8_t(std::uint8_t(marks[i] - MARK_FREE) <= 1);
            const std::uint8_t fresh = unseen[i] & now;
            unseen[i] = std::uint8_t(unseen[i] ^ fresh);
            rowAdded += fresh;
        }
        added += rowAdded;
    }
    seen_ += added;
    return added;
}
