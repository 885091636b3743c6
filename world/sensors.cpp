/*
 * Fills a robot's ray ranges for one step. Each ray's direction mixes the forward and axle
 * directions by a tabled cosine and sine, and is then cast from the origin through the map.
 * Callers pass the directions in, so the fan can keep the heading a step began with after the
 * wheels have moved.
 */
#include <cmath>

#include "world/robot_world.h"
#include "world/sensor_fan.h"

namespace {

// The cosine and sine of each ray's angle from forward, as floats: the same in every step.
struct FanTurns {
    float c[FAN_RAY_COUNT];
    float s[FAN_RAY_COUNT];
    FanTurns() {
        double a = FAN_FIRST;
        for (int k = 0; k < FAN_RAY_COUNT; ++k, a += FAN_INCREMENT) {
            const double theta = a * TURNS_TO_RADIANS;
            c[k] = float(std::cos(theta));
            s[k] = float(std::sin(theta));
        }
    }
};
const FanTurns fanTurns;

const bool wideRays = wideRaysAvailable();

}  // namespace

// An angle of 0 gives the forward direction itself, and a positive one leans toward the axle
// direction; two zero directions give a zero ray.
Vec2 fanRay(int k, Vec2 forwardDirection, Vec2 axleDirection) {
    const float c = fanTurns.c[k];
    const float s = fanTurns.s[k];
    return {float(double(forwardDirection.x) * c + double(axleDirection.x) * s),
            float(double(forwardDirection.y) * c + double(axleDirection.y) * s)};
}

void RobotWorld::sweepSensors(Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection) {
    sweepSensors(*this, TeamView{}, origin, forwardDirection, axleDirection);
}

void RobotWorld::sweepSensors(Robot& robot, TeamView team, Vec2 origin, Vec2 forwardDirection,
                              Vec2 axleDirection) {
    const MapView map = view();
    for (int k = 0; k < FAN_RAY_COUNT; ++k) {
        const Vec2 ray = fanRay(k, forwardDirection, axleDirection);
        robot.rayRanges[k] = wideRays
                                 ? castRayWide(map, known, origin, ray, team)
                                 : castRayPlain(map, known, origin, ray, IgnoreSamples{}, team);
    }
}
