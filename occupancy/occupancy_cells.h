#pragma once

#include "occupancy/occupancy_map.h"

enum class Occupancy { Free, Blocked, Unknown };

// The occupancy of one pixel of 8-bit samples: 1 is grey, 2 grey and alpha, 3 red, green and
// blue, 4 those and alpha. A grey pixel counts as red, green and blue of its level.
Occupancy occupancyOf(const OccupancyRules& rules, const unsigned char* samples, int channels);

// Sizes `map` for an image of `width` by `height` pixels, with no cell filled yet.
void startMap(int width, int height, OccupancyMap& map);

// Fills map row `y` (counted from the top) from its `map.width` pixels, `stride` samples apart,
// of which the first `channels` count, reading unknown cells as the rules say.
void fillMapRow(const OccupancyRules& rules, const unsigned char* samples, int stride, int channels,
                int y, OccupancyMap& map);
