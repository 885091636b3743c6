#pragma once

#include <cstdint>
#include <vector>

#include "world/sensor_image.h"

// Maps made in memory with fixed content, so that every run measures the same work.

// Every pixel free with blue 0: no ray of the sensor fan ends early.
SensorImage openFloorMap(int width, int height);

// The open floor with a solid wall (blue 255) over the whole height, its near side `gapPixels`
// columns to the right of the map's centre, where the robot starts facing +x: the rays ahead end
// in the wall, those to the sides run their full length.
SensorImage wallAheadMap(int width, int height, int gapPixels, int thicknessPixels);

// Free ground of blue 0 strewn with walls a few pixels thick, solid, grey and just free, in a
// fixed pseudo-random layout: about a quarter of the map is walls.
SensorImage strewnWallsMap(int width, int height, std::uint32_t seed);

// `map` with every free pixel's blue (below 128) made 0, its obstacles as they are.
SensorImage withFreeFloor(SensorImage map);

// Every byte of every pixel from a fixed pseudo-random sequence.
SensorImage noiseMap(int width, int height, std::uint32_t seed);

// Fills a grid with the marks that occur (unknown, free, robot, obstacle) in a fixed
// pseudo-random pattern.
void fillMarks(std::vector<std::uint8_t>& cells, std::uint32_t seed);
