#pragma once

#include <string>

struct RobotWorld;

// The line of state a controller reads before step n, with what the world tells it (its noise on
// the wheels and ranges, where asked for): "n time left_x left_y right_x right_y
// left_speed right_speed collided" and the 133 ray ranges, separated by single spaces, ending in
// a newline. The time is n x 0.01 s, the wheels and speeds those after the previous step (floats
// as 9 significant digits), collided 1 when that step collided, else 0. The ranges are those of
// its sensor fan with three decimals; before the first step no fan has been cast and every
// range reads the full 0.200. In a team, the line of robot k + 1.
std::string stateLine(const RobotWorld& world, long long n, bool collided, int k = 0);
