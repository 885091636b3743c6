#pragma once

#include <array>

#include "world/sensor_fan.h"
#include "world/vec3.h"

// One robot of a world: its two wheels, their speeds, where the rays of its last sensor fan
// ended, and what its controller was told of them where noise is on.
struct Robot {
    Vec3 leftWheel;
    Vec3 rightWheel;
    float leftSpeed = 0.0f;
    float rightSpeed = 0.0f;
    // Where each ray of the last sensor fan ended, in world units from the axle's midpoint, first
    // ray on the left wheel's side, each next one further to the right: the distance of the
    // sample at which its obstacle sum ran over (or that met another robot), or the full range
    // 0.2 where it saw nothing.
    std::array<double, FAN_RAY_COUNT> rayRanges{};
    // The ranges and the wheels with their noise (realism.cpp), from the first step on, and each
    // wheel's odometry error in x and y: untouched while that noise is off.
    std::array<double, FAN_RAY_COUNT> toldRanges{};
    Vec3 toldWheels[2];
    double drift[2][2] = {{0.0, 0.0}, {0.0, 0.0}};

    // The axle's midpoint, from which the sensor fan looks out.
    Vec2 axleMidpoint() const {
        return {float((double(leftWheel.x) + rightWheel.x) * 0.5),
                float((double(leftWheel.y) + rightWheel.y) * 0.5)};
    }
};
