#include "session/mark_counts.h"

#include "world/robot_world.h"

namespace {

// Cells counted in bytes before the counts go into the totals: fewer than 256, so that no
// byte count runs over, and a multiple of the 16 and 32 bytes that vector registers hold, so
// that the compiler counts a lane's bytes many at a time.
constexpr std::size_t LANE = 240;

// Adds one cell's counts to the five counters.
template <class Count>
inline void countCell(std::uint8_t mark, std::uint8_t free, Count* counts) {
    counts[0] += mark == MARK_FREE;
    counts[1] += mark == MARK_ROBOT;
    counts[2] += mark == MARK_OBSTACLE;
    counts[3] += free;
    counts[4] += ((mark == MARK_FREE) | (mark == MARK_ROBOT)) & free;
}

}  // namespace

std::vector<std::uint8_t> freeFloor(const RobotWorld& world) {
    const MapView map = world.view();
    std::vector<std::uint8_t> floor(std::size_t(world.width) * world.height);
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x)
            floor[map.index({x, y})] = blocked(map.obstacleValue({x, y})) ? 0 : 1;
    return floor;
}

MarkCounts markCounts(const MarkGrid& known, const std::vector<std::uint8_t>& floor) {
    const std::uint8_t* marks = known.cells.data();
    const std::uint8_t* free = floor.data();
    const std::size_t size = known.cells.size();
    long long totals[5] = {};
    std::size_t i = 0;
    for (; i + LANE <= size; i += LANE) {
        std::uint8_t lane[5] = {};
        for (std::size_t j = i; j < i + LANE; ++j) countCell(marks[j], free[j], lane);
        for (int k = 0; k < 5; ++k) totals[k] += lane[k];
    }
    for (; i < size; ++i) countCell(marks[i], free[i], totals);
    MarkCounts counts;
    counts.free = totals[0];
    counts.track = totals[1];
    counts.obstacle = totals[2];
    counts.floor = totals[3];
    counts.floorSeen = totals[4];
    return counts;
}
