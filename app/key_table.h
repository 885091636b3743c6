#pragma once

#include <cstdint>

#include "world/drive_keys.h"

// Which keys are held: one byte per 8-bit key code, non-zero while held. Indexing by an
// unsigned char reaches every code GLUT can report, so no bounds check is needed.
struct KeyTable {
    std::uint8_t held[256] = {};

    std::uint8_t& operator[](unsigned char key) { return held[key]; }
    std::uint8_t operator[](unsigned char key) const { return held[key]; }
};

// The drive keys among the held ones: u, j, o and l (lower case only).
inline DriveKeys driveKeysOf(const KeyTable& keys) {
    return {keys['u'] != 0, keys['j'] != 0, keys['o'] != 0, keys['l'] != 0};
}
