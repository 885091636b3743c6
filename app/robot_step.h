#pragma once

struct RobotWorld;

// One simulation step of `dt` seconds driven by the drive keys held now, axle line included.
void step(RobotWorld& world, double dt);
// Draws the axle as a red line 3 pixels wide from wheel to wheel, with texturing, blending and
// depth testing off.
void drawAxle(const RobotWorld& world);
