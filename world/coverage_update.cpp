#include <algorithm>
#include <climits>
#include <cmath>

#include "world/coverage.h"
#include "world/robot_world.h"
#include "world/sensor_fan.h"

namespace {

// Cells beyond the reach of a step's samples, on each side, for the roundings of the samples'
// points and of the reach's own arithmetic.
constexpr int MARGIN_CELLS = 2;
// The fan's rays are unit directions narrowed to float: a sample lies a little more than its
// distance from the midpoint, never by this much.
constexpr double RAY_BOUND_ROUNDED = RAY_BOUND * (1.0 + 1e-6);

static_assert(MARK_ROBOT == MARK_FREE + 1, "the seen marks are tested as one range");

// The cell holding coordinate v on an edge of `per` cells a world unit, held within a span an
// int holds (the grid is clamped into it later): a finite pose far off the map is no overflow.
int cellOf(double v, double per) {
    return int(std::min(std::max(std::floor(v * per), -double(1 << 29)), double(1 << 29)));
}

}  // namespace

std::vector<int> Coverage::fanSpans(const RobotWorld& world) {
    const double perX = world.width / double(world.size);
    const double rowHeight = double(world.size) / world.height;
    const int rows = int(std::ceil(RAY_BOUND_ROUNDED * world.height / double(world.size)));
    std::vector<int> spans;
    for (int k = 0; k <= rows + MARGIN_CELLS; ++k) {
        // A row k rows from the midpoint's lies at least k - 1 rows' height from the midpoint.
        const double nearest = k > 1 ? (k - 1) * rowHeight : 0.0;
        const double half =
            nearest < RAY_BOUND_ROUNDED
                ? std::sqrt(RAY_BOUND_ROUNDED * RAY_BOUND_ROUNDED - nearest * nearest)
                : 0.0;
        spans.push_back(int(std::ceil(half * perX)) + MARGIN_CELLS);
    }
    return spans;
}

// The cells a robot's step can have marked, given the pose it ended in: the sensor fan's samples
// lie within RAY_BOUND of the axle's midpoint (fanSpans_ gives its disc, row by row), and the axle
// sweep runs along the axle from 0.2 of its length behind the left wheel to 0.2 beyond the right
// one (a box about it). In each row, the columns of both, with everything between; the whole
// grid when the pose is not a finite one.
long long Coverage::update(const RobotWorld& world) {
    long long added = 0;
    for (int k = 0; k < world.robotCount(); ++k) added += updateAbout(world, world.robot(k));
    return added;
}

long long Coverage::updateAbout(const RobotWorld& world, const Robot& robot) {
    const double perX = world.width / double(world.size);
    const double perY = world.height / double(world.size);
    const Vec2 middle = robot.axleMidpoint();
    const double axleX = double(robot.rightWheel.x) - robot.leftWheel.x;
    const double axleY = double(robot.rightWheel.y) - robot.leftWheel.y;
    const double behindX = robot.leftWheel.x + AXLE_SWEEP_FIRST * axleX;
    const double beyondX = robot.leftWheel.x + AXLE_SWEEP_BOUND * axleX;
    const double behindY = robot.leftWheel.y + AXLE_SWEEP_FIRST * axleY;
    const double beyondY = robot.leftWheel.y + AXLE_SWEEP_BOUND * axleY;
    const bool whole =
        !std::isfinite(double(middle.x) + middle.y + behindX + beyondX + behindY + beyondY);

    const int fanRows = int(fanSpans_.size()) - 1;
    const int centreColumn = whole ? 0 : cellOf(middle.x, perX);
    const int centreRow = whole ? 0 : cellOf(middle.y, perY);
    const int axleFirstColumn = whole ? 0 : cellOf(std::min(behindX, beyondX), perX) - MARGIN_CELLS;
    const int axleLastColumn = whole ? 0 : cellOf(std::max(behindX, beyondX), perX) + MARGIN_CELLS;
    const int axleFirstRow = whole ? 0 : cellOf(std::min(behindY, beyondY), perY) - MARGIN_CELLS;
    const int axleLastRow = whole ? 0 : cellOf(std::max(behindY, beyondY), perY) + MARGIN_CELLS;
    const int lastColumn = world.width - 1;
    const int firstRow = whole ? 0 : std::max(std::min(centreRow - fanRows, axleFirstRow), 0);
    const int lastRow =
        whole ? world.height - 1
              : std::min(std::max(centreRow + fanRows, axleLastRow), world.height - 1);

    const std::uint8_t* const marks = world.known.cells.data();
    std::uint8_t* const unseen = unseen_.data();
    long long added = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        int first = 0;
        int last = lastColumn;
        if (!whole) {
            const int away = std::abs(row - centreRow);
            first = INT_MAX;
            last = INT_MIN;
            if (away <= fanRows) {
                first = centreColumn - fanSpans_[away];
                last = centreColumn + fanSpans_[away];
            }
            if (row >= axleFirstRow && row <= axleLastRow) {
                first = std::min(first, axleFirstColumn);
                last = std::max(last, axleLastColumn);
            }
            // Whole runs of 16 cells, which the vectorised loop takes with no scalar tail:
            // the cells added are looked at for nothing, and cost less than a tail.
            first = std::max(first, 0) & ~15;
            last = std::min(last | 15, lastColumn);
        }
        const std::size_t start = std::size_t(row) * world.width;
        // Byte arithmetic without branches, so that the row vectorises: a cell is newly seen
        // where it is still unseen and now marks free or track (MARK_FREE, MARK_ROBOT = 2, 3).
        unsigned rowAdded = 0;
        for (int column = first; column <= last; ++column) {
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
