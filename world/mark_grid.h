#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/marks.h"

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

    // Writes mark `to` into cell `index`; `onFloor` says whether the map has the cell free.
    void mark(std::size_t index, std::uint8_t to, bool onFloor) {
        std::uint8_t& cell = cells[index];
        counts.change(cell, to, onFloor);
        if (MarkCounts::seen(to) && !MarkCounts::seen(cell))
            newlySeen.push_back(std::uint32_t(index));
        cell = to;
    }
};
