/*
 * Keeps a running count, robot by robot, of the reachable cells each has marked itself, without
 * rescanning the map after every step. The constructor packs the reachable cells into a bit mask
 * and counts what is already marked; an update then looks only at the words in a box round each
 * robot's last recorded and present positions. A further row of bits per robot remembers what was
 * counted, so boxes that overlap from step to step add nothing twice. The update has to follow
 * every step, since a skipped one could leave marks outside the next box.
 */
#include "python/team_seen_counts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

#include "world/coverage.h"
#include "world/robot_world.h"

TeamSeenCounts::TeamSeenCounts(const RobotWorld& world, const Coverage& coverage)
    : words_(world.seenStride / sizeof(std::uint64_t)), seen_(std::size_t(world.robotCount()), 0) {
    reachable_.assign(words_, 0);
    const std::vector<std::uint8_t>& reachable = coverage.reachable();
    // Laid out as a robot's row is, so that countWords can mask a whole word at once: cell 200 is
    // bit 8 of word 3.
    for (std::size_t i = 0; i < reachable.size(); ++i)
        if (reachable[i]) reachable_[i / 64] |= std::uint64_t(1) << (i % 64);
    counted_.assign(words_ * seen_.size(), 0);
    for (int k = 0; k < world.robotCount(); ++k) last_.push_back(reachOf(world, k));
    // What the robots marked before any step (nothing, after a start): counted over the whole row.
    for (std::size_t k = 0; k < seen_.size() && words_ > 0; ++k)
        seen_[k] += countWords(world.seenBy(int(k)), k, 0, words_ - 1);
}

TeamSeenCounts::Reach TeamSeenCounts::reachOf(const RobotWorld& world, int k) {
    const Robot& robot = world.robot(k);
    const double axle = std::hypot(double(robot.rightWheel.x) - robot.leftWheel.x,
                                   double(robot.rightWheel.y) - robot.leftWheel.y);
    // The midpoint lies at 0.5 along the axle, so this is its distance to the farther end of the
    // sweep, in axle lengths.
    const double sweep = std::max(0.5 - double(AXLE_SWEEP_FIRST), AXLE_SWEEP_BOUND - 0.5);
    return {robot.axleMidpoint(), RAY_BOUND + sweep * axle};
}

long long TeamSeenCounts::countWords(const std::uint8_t* bits, std::size_t k, std::size_t first,
                                     std::size_t last) {
    std::uint64_t* const counted = &counted_[k * words_];
    long long added = 0;
    for (std::size_t w = first; w <= last; ++w) {
        std::uint64_t word;
        std::memcpy(&word, bits + w * sizeof word, sizeof word);
        // With word 1110, reachable 0110 and counted 0010 this leaves 0100: one cell is added, and
        // its bit is then set in counted.
        const std::uint64_t fresh = word & reachable_[w] & ~counted[w];
        added += __builtin_popcountll(fresh);
        counted[w] |= fresh;
    }
    return added;
}

void TeamSeenCounts::update(const RobotWorld& world, long long* added) {
    const MapView map = world.view();
    // A cell wide more on every side, for the roundings of the geometry.
    const float pad = WORLD_SIZE / float(std::min(map.width, map.height));
    for (int k = 0; k < world.robotCount(); ++k) {
        const std::size_t at = std::size_t(k);
        const Reach before = last_[at];
        const Reach after = reachOf(world, k);
        last_[at] = after;
        const auto low = [&](float a, float b, double r) {
            return float(std::min(a, b) - r) - pad;
        };
        const auto high = [&](float a, float b, double r) {
            return float(std::max(a, b) + r) + pad;
        };
        const double r = std::max(before.radius, after.radius);
        const Cell from = map.cellOf(low(before.middle.x, after.middle.x, r),
                                     low(before.middle.y, after.middle.y, r));
        const Cell to = map.cellOf(high(before.middle.x, after.middle.x, r),
                                   high(before.middle.y, after.middle.y, r));
        long long fresh = 0;
        if (from.column == INT_MIN || from.row == INT_MIN || to.column == INT_MIN ||
            to.row == INT_MIN) {
            // A pose no cell holds: the whole row.
            fresh = countWords(world.seenBy(k), at, 0, words_ - 1);
        } else {
            const int left = std::max(0, from.column), right = std::min(map.width - 1, to.column);
            const int bottom = std::max(0, from.row), top = std::min(map.height - 1, to.row);
            for (int row = bottom; left <= right && row <= top; ++row) {
                const std::size_t start = std::size_t(row) * std::size_t(map.width);
                // Words run on across map rows: at width 100, columns 10 to 20 of row 1 are cells
                // 110 to 120, all in word 1. Bits of that word outside the box may be counted too,
                // which is right, as they are this robot's own marks.
                fresh += countWords(world.seenBy(k), at, (start + std::size_t(left)) / 64,
                                    (start + std::size_t(right)) / 64);
            }
        }
        seen_[at] += fresh;
        added[k] = fresh;
    }
}

long long TeamSeenCounts::seenByEach() const {
    return std::accumulate(seen_.begin(), seen_.end(), 0LL);
}
