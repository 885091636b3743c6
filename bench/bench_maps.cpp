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
