#include <cmath>

#include "world/robot_world.h"

namespace {

constexpr float FAN_FIRST = -0.33f;  // in turns
constexpr double FAN_INCREMENT = 0.005;
constexpr double FAN_BOUND = 0.33;
constexpr double TURNS_TO_RADIANS = 6.28318530717958;
constexpr float RAY_START = 0.0f;
constexpr double RAY_INCREMENT = 0.001;
constexpr double RAY_BOUND = 0.2;
// A ray stops once the obstacle values it met add up to more than this, so it only just
// enters an obstacle.
constexpr double RAY_SUM_LIMIT = 5.0;

}  // namespace

void RobotWorld::sweepSensors(Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection) {
    for (double a = FAN_FIRST; a < FAN_BOUND; a += FAN_INCREMENT) {
        const double theta = a * TURNS_TO_RADIANS;
        const float c = float(std::cos(theta));
        const float s = float(std::sin(theta));
        const Vec2 ray{float(double(forwardDirection.x) * c + double(axleDirection.x) * s),
                       float(double(forwardDirection.y) * c + double(axleDirection.y) * s)};
        double sum = RAY_START;
        for (double r = RAY_START; r < RAY_BOUND; r += RAY_INCREMENT) {
            const Cell cell =
                worldToCell(float(origin.x + ray.x * r), float(origin.y + ray.y * r));
            const double value = obstacleValue(cell.column, cell.row);
            markSeen(cell.column, cell.row, value);
            sum = sum + value;
            if (sum > RAY_SUM_LIMIT) break;
        }
    }
}
