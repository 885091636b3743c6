#include "world/robot_world.h"

namespace {

constexpr double SWEEP_INCREMENT = 0.01;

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

}  // namespace

bool RobotWorld::axleTouches(Vec2 leftWheelPoint, Vec2 movedAxle) const {
    bool touches = false;
    sweepAxleLine(view(), leftWheelPoint, movedAxle, [&](double t, Cell, double value) {
        touches = touches || (isAxleProper(t) && blocked(value));
    });
    return touches;
}

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    const MapView map = view();
    bool collided = false;
    sweepAxleLine(map, leftWheelPoint, movedAxle, [&](double t, Cell cell, double value) {
        if (isAxleProper(t)) {
            // The axle proper: its track is marked before its obstacle test.
            if (map.contains(cell) && known.cells[map.index(cell)] < MARK_ROBOT)
                known.mark(map.index(cell), MARK_ROBOT, !blocked(value));
            if (blocked(value)) collided = true;
        } else {
            map.markSeen(known, cell, value);
        }
    });
    return collided;
}
