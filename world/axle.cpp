#include "world/robot_world.h"

namespace {

constexpr double SWEEP_INCREMENT = 0.01;

}  // namespace

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    const MapView map = view();
    bool collided = false;
    for (double t = AXLE_SWEEP_FIRST; t < AXLE_SWEEP_BOUND; t += SWEEP_INCREMENT) {
        const Cell cell = map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                                     float(leftWheelPoint.y + movedAxle.y * t));
        const double value = map.obstacleValue(cell);
        if (t >= 0.0 && t <= 1.0) {
            // The axle proper: its track is marked before its obstacle test.
            if (map.contains(cell) && known.cells[map.index(cell)] < MARK_ROBOT)
                known.mark(map.index(cell), MARK_ROBOT, !blocked(value));
            if (blocked(value)) collided = true;
        } else {
            map.markSeen(known, cell, value);
        }
    }
    return collided;
}
