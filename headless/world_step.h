#pragma once

struct RobotWorld;

// One step of the interactive program's length with `keys` (HeldKey bits) held: drive, sensor
// fan, axle sweep and collision response. Returns whether the axle collided.
bool stepWorld(RobotWorld& world, unsigned keys);
