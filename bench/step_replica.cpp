/*
 * Moves a two-wheeled robot by one time step and records the map and grid position of each on-map
 * sample the step takes. The step works out directions and speeds, shifts the wheels, then casts
 * the sensor fan and sweeps the axle. Both loops send their cells through one recording helper, so
 * the record keeps fan samples first and axle samples after them. The sweep runs last because its
 * result can stop the wheels.
 */
#include "bench/step_replica.h"

#include "world/vec3.h"

namespace {

// The negated test catches NaN as well as zero, so either yields the default vector instead of a
// division.
Vec2 directionOf(const Vec3& v, double length) {
    if (!(length > 0.0)) return {};
    return {float(v.x / length), float(v.y / length)};
}

void limitSpeed(float& speed) {
    if (speed < -1.0f)
        speed = -1.0f;
    else if (speed > 1.0f)
        speed = 1.0f;
}

// Records the sample at `cell`, returning the obstacle value the world reads there.
double sample(const RobotWorld& world, Cell cell, StepSamples& out) {
    if (world.known.contains(cell.column, cell.row)) {
        const std::size_t index = std::size_t(cell.row) * world.known.width + cell.column;
        // Grid rows count from the bottom, image rows from the top. On a 600 x 600 map, cell (300,
        // 300) has index 180300, pixel 179700 and byte 539102.
        const std::size_t pixel =
            std::size_t(world.map.height - 1 - cell.row) * world.map.width + cell.column;
        out.sites.push_back({std::uint32_t(index), std::uint32_t(pixel * 3 + 2)});
    } else {
        ++out.offMap;
    }
    return world.obstacleValue(cell.column, cell.row);
}

void replicaSensors(RobotWorld& world, Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection,
                    StepSamples& out) {
    // The float -0.33f lies just below -0.33, so after 132 additions the angle is still under 0.33
    // and the 133rd ray is cast.
    for (double a = -0.33f; a < 0.33; a += 0.005) {
        const double theta = a * 6.28318530717958;
        const float c = float(std::cos(theta));
        const float s = float(std::sin(theta));
        const Vec2 ray{float(double(forwardDirection.x) * c + double(axleDirection.x) * s),
                       float(double(forwardDirection.y) * c + double(axleDirection.y) * s)};
        double sum = 0.0f;
        for (double r = 0.0f; r < 0.2; r += 0.001) {
            const Cell cell =
                world.view().cellOf(float(origin.x + ray.x * r), float(origin.y + ray.y * r));
            ++out.fanSamples;
            const double value = sample(world, cell, out);
            world.view().markSeen(world.known.cells.data(), cell, value);
            sum = sum + value;
            // With samples of 1.0, five sum to exactly 5.0 and the sixth ends the ray, already
            // recorded and marked.
            if (sum > 5.0) break;
        }
    }
}

bool replicaAxle(RobotWorld& world, Vec2 leftWheelPoint, Vec2 movedAxle, StepSamples& out) {
    bool collided = false;
    // Here t is 0 at the left wheel and 1 at the right, so the sweep overshoots each by a fifth. A
    // hit doesn't end it.
    for (double t = -0.2f; t < 1.2; t += 0.01) {
        const Cell cell = world.view().cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                                              float(leftWheelPoint.y + movedAxle.y * t));
        ++out.axleSamples;
        const double value = sample(world, cell, out);
        if (t >= 0.0 && t <= 1.0) {
            if (world.known.contains(cell.column, cell.row)) {
                std::uint8_t& mark = world.known.at(cell.column, cell.row);
                if (mark < MARK_ROBOT) mark = MARK_ROBOT;
            }
            if (value > 0.5) collided = true;
        } else {
            world.view().markSeen(world.known.cells.data(), cell, value);
        }
    }
    return collided;
}

}  // namespace

void replicaAdvance(RobotWorld& world, double dt, DriveKeys keys, StepSamples& out) {
    out = {};
    world.time = world.time + dt;

    const Vec3 axle = difference(world.rightWheel, world.leftWheel);
    const double axleLength = lengthOf(axle);
    // This is the axle turned a quarter left and not normalised: axle (0, -0.1) gives (0.1, 0), so
    // speed 1 moves a wheel 0.01.
    const Vec3 forward{-axle.y, axle.x, 0.0f};
    const Vec2 axleDirection = directionOf(axle, axleLength);
    const Vec2 forwardDirection = directionOf(forward, lengthOf(forward));

    const double speedChange = dt * 3.0;
    if (keys.leftFaster) world.leftSpeed = float(world.leftSpeed + speedChange);
    if (keys.leftSlower) world.leftSpeed = float(world.leftSpeed - speedChange);
    if (keys.rightFaster) world.rightSpeed = float(world.rightSpeed + speedChange);
    if (keys.rightSlower) world.rightSpeed = float(world.rightSpeed - speedChange);

    world.leftSpeed = float(double(world.leftSpeed) * 0.9f);
    world.rightSpeed = float(double(world.rightSpeed) * 0.9f);
    limitSpeed(world.leftSpeed);
    limitSpeed(world.rightSpeed);

    world.leftWheel = plusScaled(world.leftWheel, forward, double(world.leftSpeed) * 0.1f);
    world.rightWheel = plusScaled(world.rightWheel, forward, double(world.rightSpeed) * 0.1f);

    // Zero at length 0.1. At 0.12 it is 0.1, so each wheel moves 0.012 inwards along the old axle.
    const double correction = (axleLength * 10.0f - 1.0) * 0.5;
    world.rightWheel = plusScaled(world.rightWheel, axle, -correction);
    world.leftWheel = plusScaled(world.leftWheel, axle, correction);

    const Vec3 movedAxle = difference(world.rightWheel, world.leftWheel);
    const Vec2 midpoint{float((double(world.leftWheel.x) + world.rightWheel.x) * 0.5f),
                        float((double(world.leftWheel.y) + world.rightWheel.y) * 0.5f)};

    replicaSensors(world, midpoint, forwardDirection, axleDirection, out);
    if (replicaAxle(world, {world.leftWheel.x, world.leftWheel.y}, {movedAxle.x, movedAxle.y},
                    out)) {
        world.rightSpeed = 0.0f;
        world.leftSpeed = 0.0f;
    }
}
