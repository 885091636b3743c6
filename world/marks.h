#pragma once

#include <cstdint>

// What the robot has learnt of a cell. Marks only ever rise: MARK_OBSTACLE is the largest and
// the only one written whatever the cell holds; the others are written only over lower values.
constexpr std::uint8_t MARK_UNKNOWN = 0;
constexpr std::uint8_t MARK_FREE = 2;
constexpr std::uint8_t MARK_ROBOT = 3;
constexpr std::uint8_t MARK_OBSTACLE = 8;
