#pragma once

#include <cstdint>

// What the robot has learnt of a cell. Marks only ever rise: MARK_OBSTACLE is the largest and
// the only one written whatever the cell holds; the others are written only over lower values.
constexpr std::uint8_t MARK_UNKNOWN = 0;
constexpr std::uint8_t MARK_FREE = 2;
constexpr std::uint8_t MARK_ROBOT = 3;
constexpr std::uint8_t MARK_OBSTACLE = 8;

// What the learnt grid holds: how many cells bear each mark, and of the map's free cells (the
// free floor) how many are marked free or track. The step keeps them as it marks (MarkGrid),
// so that reading them costs nothing whatever the map's size.
struct MarkCounts {
    long long free = 0;
    long long track = 0;
    long long obstacle = 0;
    long long floor = 0;      // the map's free cells
    long long floorSeen = 0;  // of them, those marked free or track

    double floorSeenShare() const { return floor > 0 ? double(floorSeen) / double(floor) : 0.0; }

    // A cell's mark goes from `from` to `to`; `onFloor` says whether the map has the cell free.
    void change(std::uint8_t from, std::uint8_t to, bool onFloor) {
        free += (to == MARK_FREE) - (from == MARK_FREE);
        track += (to == MARK_ROBOT) - (from == MARK_ROBOT);
        obstacle += (to == MARK_OBSTACLE) - (from == MARK_OBSTACLE);
        floorSeen += onFloor ? seen(to) - seen(from) : 0;
    }
    // Adds the changes another count kept.
    void add(const MarkCounts& changes) {
        free += changes.free;
        track += changes.track;
        obstacle += changes.obstacle;
        floor += changes.floor;
        floorSeen += changes.floorSeen;
    }
    static int seen(std::uint8_t mark) { return mark == MARK_FREE || mark == MARK_ROBOT; }

    bool operator==(const MarkCounts& other) const {
        return free == other.free && track == other.track && obstacle == other.obstacle &&
               floor == other.floor && floorSeen == other.floorSeen;
    }
};

// From a mark of 16 on, the ground shows full brightness whatever else it shows.
constexpr unsigned SHADED_MARKS = 16;

// The grey the ground shows for a mark while the map's blink is off, in the ground texture and
// in the runner's learnt.png alike: the integer part of 255 * mark / 16 = 16 * mark - mark / 16,
// that is 16 * mark - 1 for a mark from 1 to 15, 0 for no mark, and 255 from 16 on, which is
// 16 * 16 - 1 in byte arithmetic. Byte operations only, so that the texture's loop vectorises.
constexpr std::uint8_t groundGrey(std::uint8_t mark) {
    const std::uint8_t capped = mark < SHADED_MARKS ? mark : std::uint8_t(SHADED_MARKS);
    return std::uint8_t((capped << 4) - (mark != 0 ? 1 : 0));
}
