#pragma once

#include <cstdint>

// The colour each robot of a team is shown in, the same in the overlay's tracks and in the
// window's axles.

struct Rgb {
    std::uint8_t r, g, b;
};

// Robot k + 1's hue: hues a golden angle apart from the blue of robot 1's track, away from the
// collisions' red, at `value` from 0 (black) to 1 (full).
Rgb robotHue(int k, double value);
