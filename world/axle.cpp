#include <algorithm>
#include <cmath>
#include <cstdint>

#include "world/robot_world.h"

namespace {

constexpr double SWEEP_INCREMENT = 0.01;
// A robot is stamped where its axle was at the step's end and at poses a cell apart back to where
// it began; a pose that jumped further than this many cells (a wild speed) is stamped at its end.
constexpr int MAX_SUB_POSES = 64;

// Calls visit(t, cell, value) for each sample of the sweep along the axle line, from before the
// left wheel to beyond the right one.
template <class Visit>
void sweepAxleLine(const MapView& map, Vec2 leftWheelPoint, Vec2 movedAxle, Visit visit) {
    for (double t = AXLE_SWEEP_FIRST; t < AXLE_SWEEP_BOUND; t += SWEEP_INCREMENT) {
        const Cell cell = map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                                     float(leftWheelPoint.y + movedAxle.y * t));
        visit(t, cell, map.obstacleValue(cell));
    }
}

bool isAxleProper(double t) {
    return t >= 0.0 && t <= 1.0;
}

// Calls visit(cell) for each sample of the axle proper, the samples of sweepAxleLine from 0 to 1.
template <class Visit>
void sweepAxleProper(const MapView& map, Vec2 leftWheelPoint, Vec2 movedAxle, Visit visit) {
    double t = AXLE_SWEEP_FIRST;
    while (t < 0.0) t += SWEEP_INCREMENT;
    for (; isAxleProper(t); t += SWEEP_INCREMENT)
        visit(map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                         float(leftWheelPoint.y + movedAxle.y * t)));
}

}  // namespace

bool RobotWorld::axleTouches(Vec2 leftWheelPoint, Vec2 movedAxle) const {
    bool touches = false;
    sweepAxleLine(view(), leftWheelPoint, movedAxle, [&](double t, Cell, double value) {
        touches = touches || (isAxleProper(t) && blocked(value));
    });
    return touches;
}

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    return sweepAxle(TeamView{}, leftWheelPoint, movedAxle).any();
}

Contact RobotWorld::sweepAxle(TeamView team, Vec2 leftWheelPoint, Vec2 movedAxle) {
    const MapView map = view();
    Contact contact;
    sweepAxleLine(map, leftWheelPoint, movedAxle, [&](double t, Cell cell, double value) {
        if (isAxleProper(t)) {
            // The axle proper: its track is marked before its obstacle test.
            if (map.contains(cell)) {
                const std::size_t at = map.index(cell);
                if (known.cells[at] < MARK_ROBOT) known.mark(at, MARK_ROBOT, !blocked(value));
                team.saw(at);
            }
            if (blocked(value)) contact.wall = true;
        } else {
            map.markSeen(known, cell, value);
            if (map.contains(cell) && !blocked(value)) team.saw(map.index(cell));
        }
    });
    return contact;
}

void RobotWorld::findRobotCells(int k) {
    const MapView map = view();
    TeamMove& from = teamMoves_[std::size_t(k)];
    const Robot& to = robot(k);
    std::vector<std::size_t>& cells = from.cells;
    cells.clear();
    // Cells a sub-pose apart at most, so that two robots crossing in one step meet.
    const double cellEdge = double(size) / std::max(width, height);
    const double moved = std::max(
        std::hypot(double(to.leftWheel.x) - from.left.x, double(to.leftWheel.y) - from.left.y),
        std::hypot(double(to.rightWheel.x) - from.right.x, double(to.rightWheel.y) - from.right.y));
    // Spans of a cell at most from the end back to the start, or the end alone.
    const int spans = moved < cellEdge * MAX_SUB_POSES ? 1 + int(moved / cellEdge) : 0;
    for (int p = spans; p >= 0; --p) {
        const double f = spans > 0 ? double(p) / spans : 1.0;
        const Vec3 left = plusScaled(from.left, difference(to.leftWheel, from.left), f);
        const Vec3 right = plusScaled(from.right, difference(to.rightWheel, from.right), f);
        const Vec3 axle = difference(right, left);
        sweepAxleProper(map, {left.x, left.y}, {axle.x, axle.y}, [&](Cell cell) {
            if (!map.contains(cell)) return;
            const std::size_t at = map.index(cell);
            if (cells.empty() || cells.back() != at) cells.push_back(at);
        });
    }
}

void RobotWorld::stampRobots(Contact* contacts) {
    for (const std::size_t at : stamped_) {
        robotCells[at] = NO_ROBOT;
        coveredBits[at >> 3] = 0;
    }
    stamped_.clear();
    const int count = robotCount();
    for (int k = 0; k < count; ++k) {
        const std::uint16_t self = std::uint16_t(k + 1);
        for (const std::size_t at : teamMoves_[std::size_t(k)].cells) {
            std::uint16_t& mark = robotCells[at];
            if (mark == NO_ROBOT) {
                mark = self;
                setCellBit(coveredBits.data(), at);
                stamped_.push_back(at);
            } else if (mark != self) {
                mark = SEVERAL_ROBOTS;
            }
        }
    }
    // The layer is whole: a robot met another where a cell of its own is not its alone.
    for (int k = 0; k < count; ++k) {
        const std::uint16_t self = std::uint16_t(k + 1);
        contacts[k] = Contact{};
        for (const std::size_t at : teamMoves_[std::size_t(k)].cells)
            if (robotCells[at] != self) contacts[k].robot = true;
    }
}
