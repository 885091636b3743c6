/*
 * Sorts pixels into blocked, free or unknown by their mean level and records them in a map.
 * startMap must come before fillMapRow, which writes only blocked cells and adds to the running
 * counts, so a row filled twice would be counted twice.
 */
#include "occupancy/occupancy_cells.h"

#include <cstddef>

namespace {

constexpr unsigned char BLOCKED = 255;
constexpr unsigned char FREE = 0;

}  // namespace

Occupancy occupancyOf(const OccupancyRules& rules, const unsigned char* samples, int channels) {
    const bool hasAlpha = channels == 2 || channels == 4;
    const unsigned alpha = hasAlpha ? samples[channels - 1] : 255;
    if (rules.mode == MapMode::Scale && alpha != 255) return Occupancy::Unknown;
    // Grey is tripled to weigh as three colours once alpha joins the mean: grey 100 with alpha 255
    // gives (300 + 255) / 4 = 138.75.
    unsigned sum = channels < 3 ? 3u * samples[0] : 0u + samples[0] + samples[1] + samples[2];
    unsigned count = 3;
    if (hasAlpha && rules.mode == MapMode::Trinary) {
        sum += alpha;
        ++count;
    }
    const double value = sum / double(count);
    const double occupancy = rules.negate ? value / 255.0 : (255.0 - value) / 255.0;
    // Both comparisons are strict, so a value equal to a threshold is unknown.
    if (occupancy > rules.occupiedThresh) return Occupancy::Blocked;
    if (occupancy < rules.freeThresh) return Occupancy::Free;
    return Occupancy::Unknown;
}

void startMap(int width, int height, OccupancyMap& map) {
    map = {};
    map.cells.assign(std::size_t(width) * std::size_t(height), FREE);
    map.width = width;
    map.height = height;
}

void fillMapRow(const OccupancyRules& rules, const unsigned char* samples, int stride, int channels,
                int y, OccupancyMap& map) {
    unsigned char* out = map.cells.data() + std::size_t(y) * std::size_t(map.width);
    for (int x = 0; x < map.width; ++x, samples += stride, ++out) {
        Occupancy occupancy = occupancyOf(rules, samples, channels);
        if (occupancy == Occupancy::Unknown) {
            // An unknown cell that the rules read as blocked is in both counts.
            ++map.unknownCells;
            occupancy =
                rules.unknown == UnknownCells::Blocked ? Occupancy::Blocked : Occupancy::Free;
        }
        if (occupancy != Occupancy::Blocked) continue;
        ++map.blockedCells;
        *out = BLOCKED;
    }
}
