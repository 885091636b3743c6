#pragma once

#include "world/drive_keys.h"

// The robot's pose as the explorer sees it: the axle's midpoint and the heading, in radians
// counter-clockwise from +x.
struct Pose {
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;
};

// Driving with keys that only change speeds: a held key adds its step to its wheel's speed, then
// both speeds decay, so a key held for good keeps its wheel at CRUISE_SPEED and the speeds
// between come from holding and letting go in turn. The follower works out the wheel speeds it
// wants, and each exchange holds the keys whose next step comes nearest to them.
namespace wheels {

// The speed a wheel settles at with its faster key held.
double cruiseSpeed();

// The keys whose next step brings the speeds nearest to `wantLeft` and `wantRight`.
DriveKeys keysToward(double leftSpeed, double rightSpeed, double wantLeft, double wantRight);

// The keys that head for (x, y) from `pose`: on the spot while it lies well to one side, else
// ahead along an arc, slower near `slowWithin` of it.
DriveKeys keysToPoint(const Pose& pose, double leftSpeed, double rightSpeed, double x, double y,
                      double slowWithin);

// The keys that turn on the spot, to the left (counter-clockwise) or the right.
DriveKeys keysToTurn(double leftSpeed, double rightSpeed, bool left);

}  // namespace wheels
