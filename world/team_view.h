#pragma once

#include <cstddef>
#include <cstdint>

// What a robot's sweeps know of its team during a step: the cells the other robots' axles cover
// and where to note the cells this robot saw. A robot alone has neither.

// The robots layer: for each cell 0, or the index + 1 of the one robot whose axle covers it, or
// SEVERAL_ROBOTS. Stamped once a step, after every robot has moved, and read only after.
constexpr std::uint16_t NO_ROBOT = 0;
constexpr std::uint16_t SEVERAL_ROBOTS = 0xFFFF;

// A layer of one bit a cell: bit i % 8 of byte i / 8 for cell i.
inline bool cellBit(const std::uint8_t* bits, std::size_t i) {
    return (bits[i >> 3] >> (i & 7)) & 1u;
}
inline void setCellBit(std::uint8_t* bits, std::size_t i) {
    bits[i >> 3] |= std::uint8_t(1u << (i & 7));
}

// A team's view holds all three layers; a robot alone's none.
struct TeamView {
    const std::uint16_t* robotCells = nullptr;  // null: no other robot
    // The layer a bit a cell: whether any robot covers it, so that the rays look at a layer a
    // sixteenth of robotCells' size, which stays in the cache.
    const std::uint8_t* covered = nullptr;
    std::uint16_t self = 0;  // this robot's index + 1
    // A bit a cell, set where this robot marked the cell free or track; null where nobody asks.
    std::uint8_t* seen = nullptr;

    // Whether another robot's axle covers grid cell `i`.
    bool othersAt(std::size_t i) const { return robotCells && othersAtInTeam(i); }
    void saw(std::size_t i) const {
        if (seen) sawInTeam(i);
    }

    // The same for a team's view, which need not ask whether it has the layers.
    bool othersAtInTeam(std::size_t i) const {
        return cellBit(covered, i) && robotCells[i] != self;
    }
    void sawInTeam(std::size_t i) const { setCellBit(seen, i); }
};
