#pragma once

#include <cstdint>
#include <vector>

struct MarkGrid;
struct RobotWorld;

// What the learnt grid holds, counted over the whole grid: each mark, and of the map's free
// cells (the free floor) how many are marked free or track.
struct MarkCounts {
    long long free = 0;
    long long track = 0;
    long long obstacle = 0;
    long long floor = 0;      // the map's free cells
    long long floorSeen = 0;  // of them, those marked free or track

    double floorSeenShare() const { return floor > 0 ? double(floorSeen) / double(floor) : 0.0; }
};

// 1 for each free cell of the map, 0 for each blocked one, in the learnt grid's order: the map
// never changes, so a run works this out once and counts against it as often as it likes.
std::vector<std::uint8_t> freeFloor(const RobotWorld& world);

// The counts of `known`, with `floor` from freeFloor of the same world. One pass of byte
// compares, without branches, so that a count every simulated second costs little beside the
// steps.
MarkCounts markCounts(const MarkGrid& known, const std::vector<std::uint8_t>& floor);
