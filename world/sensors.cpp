#include <cmath>

#include "world/robot_world.h"

namespace {

constexpr float FAN_FIRST = -0.33f;  // in turns
constexpr double FAN_INCREMENT = 0.005;
constexpr double TURNS_TO_RADIANS = 6.28318530717958;
constexpr float RAY_START = 0.0f;
constexpr double RAY_INCREMENT = 0.001;
constexpr double RAY_BOUND = 0.2;
// A ray stops once the obstacle values it met add up to more than this, so it only just
// enters an obstacle.
constexpr double RAY_SUM_LIMIT = 5.0;

// The distances along a ray, as repeated addition makes them; the same for every ray.
struct RayDistances {
    double r[256];
    int count = 0;
    RayDistances() {
        for (double d = RAY_START; d < RAY_BOUND; d += RAY_INCREMENT) r[count++] = d;
    }
};
const RayDistances rayDistances;

}  // namespace

void RobotWorld::sweepSensors(Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection) {
    const MapView map = view();
    std::uint8_t* const cells = known.cells.data();
    double a = FAN_FIRST;
    for (int k = 0; k < SENSOR_RAY_COUNT; ++k, a += FAN_INCREMENT) {
        const double theta = a * TURNS_TO_RADIANS;
        const float c = float(std::cos(theta));
        const float s = float(std::sin(theta));
        const Vec2 ray{float(double(forwardDirection.x) * c + double(axleDirection.x) * s),
                       float(double(forwardDirection.y) * c + double(axleDirection.y) * s)};
        double sum = RAY_START;
        // A ray takes several samples in each cell it crosses: the value is the cell's, and
        // marking the cell again changes nothing, so only a new cell is looked up and marked.
        Cell last;
        double value = 0.0;
        bool first = true;
        double range = RAY_BOUND;
        for (int i = 0; i < rayDistances.count; ++i) {
            const double r = rayDistances.r[i];
            const Cell cell = map.cellOf(float(origin.x + ray.x * r), float(origin.y + ray.y * r));
            if (first || !(cell == last)) {
                value = map.obstacleValue(cell);
                map.markSeen(cells, cell, value);
                last = cell;
                first = false;
            }
            sum = sum + value;
            if (sum > RAY_SUM_LIMIT) {
                range = r;
                break;
            }
        }
        rayRanges[k] = range;
    }
}
