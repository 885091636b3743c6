#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "world/mark_grid.h"

// The edge length of the square world, in world units: the map covers (0, 0) to (3, 3).
constexpr float WORLD_SIZE = 3.0f;

// A cell is blocked where its obstacle value (its blue scaled to [0, 1], 1.0 off the map) lies
// above this: from a blue byte of 128 on. The sensors mark it an obstacle, the axle collides
// with it and the map picture draws it.
constexpr double BLOCKED_ABOVE = 0.5;

constexpr bool blocked(double obstacleValue) {
    return obstacleValue > BLOCKED_ABOVE;
}

// The smallest blue byte whose obstacle value, blue / 255, is blocked: 127 / 255 = 0.498 and
// 128 / 255 = 0.502 lie far from the bound 0.5 for any rounding.
constexpr unsigned BLOCKED_BLUE = 128;
static_assert(blocked(BLOCKED_BLUE * (1.0 / 255.0)) && !blocked((BLOCKED_BLUE - 1) * (1.0 / 255.0)),
              "the blocked blue is the blocked rule");

// A map cell: column from the image's left edge, row from its bottom row. May lie off the map.
struct Cell {
    int column = 0;
    int row = 0;

    bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
};

// The obstacle map and the cell geometry as plain values, for the loops that visit tens of
// thousands of cells a step: copied into locals, they stay in registers across the grid writes.
// The learnt grid has the map's dimensions and order, so one bounds test and one index serve
// both.
struct MapView {
    const std::uint8_t* blue;  // the map's blue bytes, a cell each, in the learnt grid's order
    int width;
    int height;

    // Truncates toward zero; a value no int can hold (or not a number) gives a cell off the map.
    static int truncateToCell(double v) {
        if (v > -2147483648.0 && v < 2147483648.0) return static_cast<int>(v);
        return INT_MIN;
    }

    // The cell coordinate of a world coordinate along an edge of `cellCount` cells: the integer
    // part of coordinate * cellCount / WORLD_SIZE. Multiplying by the double nearest a third,
    // much cheaper than dividing by 3, truncates to the same integer: the product
    // coordinate * cellCount is exact (a float times an int below 2^29), so a quotient that is
    // not a whole number lies at least 2^-39 of itself away from one, far more than both
    // roundings together, and a whole quotient comes out whole again.
    static int cellCoordinate(float coordinate, int cellCount) {
        static_assert(WORLD_SIZE == 3.0f, "the reciprocal below is exact for an edge of 3 only");
        return truncateToCell(double(coordinate) * cellCount * (1.0 / 3.0));
    }

    Cell cellOf(float x, float y) const {
        return {cellCoordinate(x, width), cellCoordinate(y, height)};
    }

    bool contains(Cell c) const {
        return c.column >= 0 && c.column < width && c.row >= 0 && c.row < height;
    }

    // The blue component scaled to [0, 1]; 1.0 off the map.
    double obstacleValue(Cell c) const {
        if (!contains(c)) return 1.0;
        return blue[index(c)] * (1.0 / 255.0);
    }

    // The cell's index in the learnt grid and the blue bytes, stored bottom row first.
    std::size_t index(Cell c) const { return std::size_t(c.row) * std::size_t(width) + c.column; }

    // One sensor sample's mark in `grid`: blocked makes MARK_OBSTACLE, free raises to MARK_FREE.
    void markSeen(MarkGrid& grid, Cell c, double value) const {
        if (!contains(c)) return;
        const std::size_t i = index(c);
        const std::uint8_t m = grid.cells[i];
        if (blocked(value)) {
            if (m != MARK_OBSTACLE) grid.mark(i, MARK_OBSTACLE, false);
        } else if (m < MARK_FREE) {
            grid.mark(i, MARK_FREE, true);
        }
    }
};
