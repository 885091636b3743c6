#pragma once

#include "world/robot_world.h"

// How the keys drive the wheels in a step (step.cpp): each held key changes its wheel's speed by
// SPEED_CHANGE_PER_SECOND x dt, then both speeds are damped by SPEED_DAMPING and limited to
// +-SPEED_LIMIT. A wheel advances speed x ADVANCE_FACTOR times the axle's length along the
// forward direction, and the wheels are pulled toward an axle AXLE_LENGTH long.
constexpr double SPEED_CHANGE_PER_SECOND = 3.0;
constexpr float SPEED_DAMPING = 0.9f;
constexpr float SPEED_LIMIT = 1.0f;
constexpr float ADVANCE_FACTOR = 0.1f;
constexpr float AXLE_GAIN = float(1.0 / AXLE_LENGTH);
static_assert(AXLE_GAIN == 10.0f, "the step's arithmetic is pinned to the gain of 10");
