#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "world/marks.h"

// The edge length of the square world, in world units: the map covers (0, 0) to (3, 3).
constexpr float WORLD_SIZE = 3.0f;

// A cell is blocked where its obstacle value (its blue scaled to [0, 1], 1.0 off the map) lies
// above this: from a blue byte of 128 on. The sensors mark it an obstacle, the axle collides
// with it and the map picture draws it.
constexpr double BLOCKED_ABOVE = 0.5;

constexpr bool blocked(double obstacleValue) {
    return obstacleValue > BLOCKED_ABOVE;
}

// A map cell: column from the image's left edge, row from its bottom row. May lie off the map.
struct Cell {
    int column = 0;
    int row = 0;

    bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
};

// The obstacle map and the cell geometry as plain values, for the loops that visit tens of
// thousands of cells a step: copied into locals, they stay in registers across the grid writes.
// The learnt grid has the map's dimensions, so one bounds test serves both.
struct MapView {
    const unsigned char* pixels;  // RGB, top row first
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
        const std::size_t pixel = std::size_t(height - 1 - c.row) * std::size_t(width) + c.column;
        return pixels[pixel * 3 + 2] * (1.0 / 255.0);
    }

    // The cell's index in the learnt grid, stored bottom row first.
    std::size_t index(Cell c) const { return std::size_t(c.row) * std::size_t(width) + c.column; }

    // One sensor sample's mark in `cells`: blocked makes MARK_OBSTACLE, free raises to MARK_FREE.
    void markSeen(std::uint8_t* cells, Cell c, double value) const {
        if (contains(c)) markSeenAt(cells[index(c)], value);
    }
    static void markSeenAt(std::uint8_t& mark, double value) {
        if (blocked(value))
            markObstacle(mark);
        else
            raiseMark(mark, MARK_FREE);
    }
};
