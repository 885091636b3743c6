#pragma once

#include <vector>

#include "world/robot_world.h"

// A team's state robot by robot in rows, copied from its robots after every step: numpy views of
// a team need one stride from a robot to the next, which the robots' own records do not have.
struct TeamRows {
    std::vector<double> ranges;  // robots x FAN_RAY_COUNT
    std::vector<float> wheels;   // robots x 2 x 2: left x, left y, right x, right y
    std::vector<float> speeds;   // robots x 2: left, right

    void refresh(const RobotWorld& world) {
        const std::size_t count = std::size_t(world.robotCount());
        ranges.resize(count * FAN_RAY_COUNT);
        wheels.resize(count * 4);
        speeds.resize(count * 2);
        for (std::size_t k = 0; k < count; ++k) {
            const Robot& r = world.robot(int(k));
            std::copy(r.rayRanges.begin(), r.rayRanges.end(), &ranges[k * FAN_RAY_COUNT]);
            const float w[] = {r.leftWheel.x, r.leftWheel.y, r.rightWheel.x, r.rightWheel.y};
            std::copy(w, w + 4, &wheels[k * 4]);
            speeds[k * 2] = r.leftSpeed;
            speeds[k * 2 + 1] = r.rightSpeed;
        }
    }
};
