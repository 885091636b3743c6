#pragma once

// Where the robot starts: a pose placed on a fresh world, checked against the map, or drawn at
// random onto free cells.

#include <cstdint>
#include <functional>
#include <string>

#include "world/step_draws.h"

struct Robot;
struct RobotWorld;

// A start: the axle's midpoint in world units and the heading in degrees counter-clockwise from
// +x. The default is the pose every world is built with.
struct StartPose {
    double x = 1.5;
    double y = 1.5;
    double degrees = 0.0;
};

// Puts the wheels of `robot` (a world's first robot is the world) at `pose`, speeds 0: the left
// wheel 0.03 to the left of the heading, the right wheel 0.03 to the right, computed in double and
// narrowed to float. StartPose{} gives exactly the wheels every world is built with.
void placeRobot(Robot& robot, const StartPose& pose);

// Empty, or which part of the robot placed at `pose` touches an obstacle or leaves the map, and
// where: the reason alone. The robot must have room as placed (wheels 0.06 apart) and as the
// first steps draw its wheels out to the axle's length (AXLE_LENGTH) standing still, or it
// would collide with no key held.
std::string startProblem(const RobotWorld& world, const StartPose& pose);

// A start drawn from `seed` whose wheels and axle lie on free cells, placed and settled as
// startProblem asks, the same for the same seed and map. Positions are multiples of 0.001 and
// headings whole degrees, so that startText reads back exactly. Returns empty, or why none was
// found.
std::string randomStart(const RobotWorld& world, std::uint64_t seed, StartPose& pose);

// Draws a start as randomStart does, from the sequence at `state` (which moves on), that
// `accept` takes as well; false when none is found in startDraws() draws.
bool drawStart(const RobotWorld& world, std::uint64_t& state, StartPose& pose,
               const std::function<bool(const StartPose&)>& accept);
int startDraws();

// Whether robots at `a` and `b` touch: their axles, once the first steps have spread the wheels
// 0.1 apart, come within two cells of each other.
bool startsTouch(const RobotWorld& world, const StartPose& a, const StartPose& b);

// The next number of a fixed sequence from `state` (splitmix64), the same on every machine and
// well spread even from the seeds 0, 1, 2: what random starts are drawn with.
inline std::uint64_t nextRandom(std::uint64_t& state) {
    return splitmixMix(state += SPLITMIX_GOLDEN);
}

// "X,Y,DEG", as --start takes it: the shortest decimals that read back to the same doubles.
std::string startText(const StartPose& pose);
