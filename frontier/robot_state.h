#pragma once

#include <array>
#include <string>

#include "world/sensor_fan.h"

// One line of state as the runner writes it before a step: the step, the time, both wheels' x
// and y (left, then right), both speeds, whether the last step collided and the fan's ranges.
struct RobotState {
    long long step = 0;
    double time = 0.0;
    double leftX = 0.0, leftY = 0.0, rightX = 0.0, rightY = 0.0;
    double leftSpeed = 0.0, rightSpeed = 0.0;
    bool collided = false;
    std::array<double, FAN_RAY_COUNT> ranges{};
};

// Reads `line` (without its newline). Returns an empty string, or what is wrong with it.
std::string readRobotState(const std::string& line, RobotState& state);
