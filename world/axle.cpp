#include "world/robot_world.h"

namespace {

constexpr float SWEEP_FIRST = -0.2f;
constexpr double SWEEP_INCREMENT = 0.01;
constexpr double SWEEP_BOUND = 1.2;

// The axle sweep's samples from 0.2 of the axle behind the left wheel to 0.2 beyond the right
// one: visit(cell, proper) for each, `proper` for those on the axle itself.
template <class Visit>
void forAxleSamples(MapView map, Vec2 leftWheelPoint, Vec2 movedAxle, Visit visit) {
    for (double t = SWEEP_FIRST; t < SWEEP_BOUND; t += SWEEP_INCREMENT)
        visit(map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                         float(leftWheelPoint.y + movedAxle.y * t)),
              t >= 0.0 && t <= 1.0);
}

}  // namespace

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    return sweepAxle(TeamView{}, leftWheelPoint, movedAxle).any();
}

Contact RobotWorld::sweepAxle(TeamView team, Vec2 leftWheelPoint, Vec2 movedAxle) {
    const MapView map = view();
    std::uint8_t* const cells = known.cells.data();
    Contact contact;
    forAxleSamples(map, leftWheelPoint, movedAxle, [&](Cell cell, bool proper) {
        const double value = map.obstacleValue(cell);
        if (proper) {
            // The axle proper: its track is marked before its obstacle test.
            if (map.contains(cell)) {
                const std::size_t at = map.index(cell);
                raiseMark(cells[at], MARK_ROBOT);
                team.saw(at);
                if (team.othersAt(at)) contact.robot = true;
            }
            if (blocked(value)) contact.wall = true;
        } else if (map.contains(cell)) {
            const std::size_t at = map.index(cell);
            MapView::markSeenAt(cells[at], value);
            if (!blocked(value)) team.saw(at);
        }
    });
    return contact;
}

void RobotWorld::stampRobots() {
    for (const std::size_t at : stamped_) robotCells[at] = NO_ROBOT;
    stamped_.clear();
    const MapView map = view();
    for (int k = 0; k < robotCount(); ++k) {
        const Robot& r = robot(k);
        const std::uint16_t self = std::uint16_t(k + 1);
        const Vec3 axle = difference(r.rightWheel, r.leftWheel);
        forAxleSamples(map, {r.leftWheel.x, r.leftWheel.y}, {axle.x, axle.y},
                       [&](Cell cell, bool proper) {
                           if (!proper || !map.contains(cell)) return;
                           const std::size_t at = map.index(cell);
                           std::uint16_t& mark = robotCells[at];
                           if (mark == NO_ROBOT) {
                               mark = self;
                               stamped_.push_back(at);
                           } else if (mark != self) {
                               mark = SEVERAL_ROBOTS;
                           }
                       });
    }
}
