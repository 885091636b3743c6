/*
 * Builds synthetic maps and mark grids in memory for the benchmarks. The map makers fill a zeroed
 * or pseudo-random buffer of three bytes per pixel, row by row, and make a SensorImage from it.
 * The pseudo-random ones draw from a generator seeded by the caller, so the order and number of
 * draws are part of the content: changing either changes what is measured.
 */
#include "bench/bench_maps.h"

#include <algorithm>
#include <cstddef>

#include "world/marks.h"

namespace {

// A 32-bit linear congruential generator with fixed constants: the same bytes on every machine.
struct Sequence {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        // Only the top byte is handed out, because the low bits of a generator modulo 2^32 repeat
        // after short periods. Results run from 0 to 255.
        return state >> 24;
    }
};

}  // namespace

SensorImage openFloorMap(int width, int height) {
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3, 0);
    return SensorImage(rgb.data(), width, height);
}

SensorImage wallAheadMap(int width, int height, int gapPixels, int thicknessPixels) {
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3, 0);
    // Both edges are clamped to the width, so a gap or thickness reaching past the map gives a
    // narrower wall or none. Width 600, gap 50 and thickness 10 paint columns 350 to 359.
    const int first = std::min(width, width / 2 + gapPixels);
    const int last = std::min(width, first + thicknessPixels);
    for (int y = 0; y < height; ++y)
        for (int x = first; x < last; ++x) {
            unsigned char* pixel = &rgb[(std::size_t(y) * width + x) * 3];
            pixel[0] = 200;
            pixel[1] = 220;
            pixel[2] = 255;
        }
    return SensorImage(rgb.data(), width, height);
}

SensorImage strewnWallsMap(int width, int height, std::uint32_t seed) {
    static const unsigned char blues[] = {255, 200, 128, 100, 26};
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3, 0);
    Sequence sequence{seed};
    const long wallPixels = long(width) * height / 4;
    for (long painted = 0; painted < wallPixels;) {
        // Scales a byte to the width: 128 on a map 600 wide gives column 300. The result stays
        // below the width, so each rectangle covers at least one pixel and the loop ends.
        const int x0 = int(sequence.next() * unsigned(width) / 256);
        const int y0 = int(sequence.next() * unsigned(height) / 256);
        const int length = 10 + int(sequence.next() % 60);
        const int thickness = 2 + int(sequence.next() % 6);
        const bool across = sequence.next() & 1;
        const unsigned char blue = blues[sequence.next() % 5];
        const int x1 = std::min(width, x0 + (across ? length : thickness));
        const int y1 = std::min(height, y0 + (across ? thickness : length));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) rgb[(std::size_t(y) * width + x) * 3 + 2] = blue;
        // Overlapped pixels are counted again, so the area really covered can fall short of the
        // quarter.
        painted += long(x1 - x0) * (y1 - y0);
    }
    return SensorImage(rgb.data(), width, height);
}

SensorImage withFreeFloor(SensorImage map) {
    const std::size_t bytes = std::size_t(map.width) * map.height * 3;
    // Starts at 2 and steps by 3 to visit only the blue bytes.
    for (std::size_t i = 2; i < bytes; i += 3)
        if (map.pixels[i] < 128) map.pixels[i] = 0;
    return map;
}

SensorImage noiseMap(int width, int height, std::uint32_t seed) {
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    Sequence sequence{seed};
    for (unsigned char& byte : rgb) byte = static_cast<unsigned char>(sequence.next());
    return SensorImage(rgb.data(), width, height);
}

void fillMarks(std::vector<std::uint8_t>& cells, std::uint32_t seed) {
    static const std::uint8_t marks[4] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE};
    Sequence sequence{seed};
    for (std::uint8_t& cell : cells) cell = marks[sequence.next() & 3];
}
