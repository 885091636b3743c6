#pragma once

struct RobotWorld;

// The simulated time a step covers, in seconds, as the runner counts steps and time.
constexpr double SECONDS_PER_STEP = 0.01;

// One step of the interactive program's length with `keys` (HeldKey bits) held: drive, sensor
// fan, axle sweep and collision response. Returns whether the axle collided.
bool stepWorld(RobotWorld& world, unsigned keys);
