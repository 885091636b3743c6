#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "world/robot_world.h"

// Whether two points are the same to the bit (so a -0 differs from a 0, and a NaN can match).
inline bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// How many cells of the learnt grid hold `mark`.
inline int countMarks(const RobotWorld& w, std::uint8_t mark) {
    return int(std::count(w.known.cells.begin(), w.known.cells.end(), mark));
}
