#include "world/robot_world.h"

namespace {

constexpr double SWEEP_INCREMENT = 0.01;

}  // namespace

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    const MapView map = view();
    std::uint8_t* const cells = known.cells.data();
    bool collided = false;
    for (double t = AXLE_SWEEP_FIRST; t < AXLE_SWEEP_BOUND; t += SWEEP_INCREMENT) {
        const Cell cell = map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                                     float(leftWheelPoint.y + movedAxle.y * t));
        const double value = map.obstacleValue(cell);
        if (t >= 0.0 && t <= 1.0) {
            // The axle proper: its track is marked before its obstacle test.
            if (map.contains(cell)) {
                std::uint8_t& mark = cells[map.index(cell)];
                if (mark < MARK_ROBOT) mark = MARK_ROBOT;
            }
            if (blocked(value)) collided = true;
        } else {
            map.markSeen(cells, cell, value);
        }
    }
    return collided;
}
