#pragma once

#include <cstdint>

// What the robot has learnt of a cell. Marks only ever rise: MARK_OBSTACLE is the largest and
// the only one written whatever the cell holds; the others are written only over lower values.
constexpr std::uint8_t MARK_UNKNOWN = 0;
constexpr std::uint8_t MARK_FREE = 2;
constexpr std::uint8_t MARK_ROBOT = 3;
constexpr std::uint8_t MARK_OBSTACLE = 8;

// Raises `mark` to `to` where it is lower. The robots of a team may mark the grid from several
// threads at once: every write is an atomic raise, or the store of the largest mark, so that the
// grid ends the same in whatever order they come.
inline void raiseMark(std::uint8_t& mark, std::uint8_t to) {
    std::uint8_t held = __atomic_load_n(&mark, __ATOMIC_RELAXED);
    while (held < to &&
           !__atomic_compare_exchange_n(&mark, &held, to, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        continue;
}

inline void markObstacle(std::uint8_t& mark) {
    __atomic_store_n(&mark, MARK_OBSTACLE, __ATOMIC_RELAXED);
}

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
