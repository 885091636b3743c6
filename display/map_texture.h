#pragma once

// The display layer: the ground texture the frames draw, its bytes made from the world (the
// marks' greys and the map's blink) and uploaded to GL, all in map_texture.cpp.

#include <cstdint>
#include <vector>

struct RobotWorld;

// The ground texture: one luminance byte per cell (RobotWorld::texture), bottom row first, from
// the learnt marks and, while the blink is on, the map's blue bytes.

// The blink of the obstacle map on the ground: absent for 1.25 s, then shown at one tenth of full
// brightness for 1.25 s, on the frame loop's millisecond clock. Returns 0 or the float 0.1.
float blinkFactor(long long elapsedMs);
// Rewrites every texture byte from the marks and, while the blink is on, the map.
void fillTexture(RobotWorld& world, long long elapsedMs);
// Fills the texture for the clock reading `elapsedMs` and uploads it to the texture bound to
// GL_TEXTURE_2D.
void composeMapTexture(RobotWorld& world, long long elapsedMs);
