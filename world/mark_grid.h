#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/marks.h"

// What one robot's marks changed while a team's robots mark one grid side by side: the changes of
// the counts, and the cells it was the one to see first. A cache line of its own, so that the
// threads noting robots side by side never write the same line.
struct alignas(64) MarkLedger {
    MarkCounts changes;
    std::vector<std::uint32_t> newlySeen;
};

// What the robot has learnt: one mark per map pixel, cell (x, y) at index y * width + x, with
// row 0 the image's bottom row. Beside the marks, what every write of one keeps (mark()): their
// counts, and the cells the step under way has seen first.
struct MarkGrid {
    std::vector<std::uint8_t> cells;
    int width = 0;
    int height = 0;
    MarkCounts counts;
    // The cells marked free or track since the step began that were neither before, in the order
    // marked (the step empties it as it begins): a count of seen cells need look at these alone.
    std::vector<std::uint32_t> newlySeen;

    bool contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    std::uint8_t& at(int x, int y) { return cells[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return cells[std::size_t(y) * width + x]; }

    // While a team's robots sense side by side (RobotWorld::advanceTeam), each marks through the
    // ledger of the robot its thread senses for. A mark is raised atomically, and only if it
    // still rises: the marks free, track and obstacle only ever rise, so the cell ends at the
    // highest written whatever the order, and each robot's changes of the counts, from the value
    // it raised the cell from, add up to the same totals. A caller's plain look at a cell before
    // it marks may see either value, for the raise looks again.
    bool sideBySide = false;
    static inline thread_local MarkLedger* ledger = nullptr;

    // Writes mark `to` into cell `index`, a mark above the cell's; `onFloor` says whether the
    // map has the cell free.
    void mark(std::size_t index, std::uint8_t to, bool onFloor) {
        if (sideBySide) {
            raise(index, to, onFloor);
            return;
        }
        std::uint8_t& cell = cells[index];
        counts.change(cell, to, onFloor);
        if (MarkCounts::seen(to) && !MarkCounts::seen(cell))
            newlySeen.push_back(std::uint32_t(index));
        cell = to;
    }

  private:
    void raise(std::size_t index, std::uint8_t to, bool onFloor) {
        std::uint8_t* const cell = &cells[index];
        std::uint8_t from = __atomic_load_n(cell, __ATOMIC_RELAXED);
        do {
            if (from >= to) return;
        } while (!__atomic_compare_exchange_n(cell, &from, to, true, __ATOMIC_RELAXED,
                                              __ATOMIC_RELAXED));
        ledger->changes.change(from, to, onFloor);
        if (MarkCounts::seen(to) && !MarkCounts::seen(from))
            ledger->newlySeen.push_back(std::uint32_t(index));
    }
};
