#pragma once

#include <cstdint>
#include <vector>

#include "world/marks.h"

struct MarkGrid;
struct RobotWorld;

// The learnt grid's counts over the whole grid: the reference the counts the step keeps
// (MarkGrid::counts) are held to.

// 1 for each free cell of the map, 0 for each blocked one, in the learnt grid's order: the map
// never changes, so a run works this out once and counts against it as often as it likes.
std::vector<std::uint8_t> freeFloor(const RobotWorld& world);

// The counts of `known`, with `floor` from freeFloor of the same world. One pass of byte
// compares, without branches.
MarkCounts markCounts(const MarkGrid& known, const std::vector<std::uint8_t>& floor);
