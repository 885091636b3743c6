#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "world/robot_world.h"

// A team's state robot by robot in rows, copied from its robots after every step: numpy views of
// a team need one stride from a robot to the next, which the robots' own records do not have.
struct TeamRows {
    std::vector<double> ranges;  // robots x FAN_RAY_COUNT
    std::vector<float> wheels;   // robots x 2 x 2: left x, left y, right x, right y
    std::vector<float> speeds;   // robots x 2: left, right
    // What the robots are told where that noise is on (RobotWorld::toldRanges and its wheels), in
    // the same rows; empty where it is off, the told then the true.
    std::vector<double> toldRanges;
    std::vector<float> toldWheels;

    const double* toldRangeRows() const {
        return toldRanges.empty() ? ranges.data() : toldRanges.data();
    }
    const float* toldWheelRows() const {
        return toldWheels.empty() ? wheels.data() : toldWheels.data();
    }

    void refresh(const RobotWorld& world) {
        const std::size_t count = std::size_t(world.robotCount());
        ranges.resize(count * FAN_RAY_COUNT);
        wheels.resize(count * 4);
        speeds.resize(count * 2);
        toldRanges.resize(world.realism.rangeNoise() ? count * FAN_RAY_COUNT : 0);
        toldWheels.resize(world.realism.odometryNoise() ? count * 4 : 0);
        const auto wheelRow = [](const Vec3& left, const Vec3& right, float* row) {
            const float w[] = {left.x, left.y, right.x, right.y};
            std::copy(w, w + 4, row);
        };
        for (std::size_t k = 0; k < count; ++k) {
            const Robot& r = world.robot(int(k));
            std::copy(r.rayRanges.begin(), r.rayRanges.end(), &ranges[k * FAN_RAY_COUNT]);
            wheelRow(r.leftWheel, r.rightWheel, &wheels[k * 4]);
            speeds[k * 2] = r.leftSpeed;
            speeds[k * 2 + 1] = r.rightSpeed;
            if (!toldRanges.empty()) {
                const std::array<double, FAN_RAY_COUNT>& told = world.toldRanges(int(k));
                std::copy(told.begin(), told.end(), &toldRanges[k * FAN_RAY_COUNT]);
            }
            if (!toldWheels.empty())
                wheelRow(world.toldLeftWheel(int(k)), world.toldRightWheel(int(k)),
                         &toldWheels[k * 4]);
        }
    }
};
