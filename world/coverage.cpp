/*
 * Flood-fills the floor open to the robots once, at construction, then keeps a running count of
 * how much of it is marked seen. The reachable set stays fixed from there on, while update moves
 * cells from unseen_ into seen_ and the shares divide by the fixed total. Counts for a single
 * robot are not stored: they are worked out on demand by intersecting its bits with
 * reachableBits_.
 */
#include "world/coverage.h"

#include <cstring>

#include "world/robot_world.h"

Coverage::Coverage(const RobotWorld& world)
    : reachable_(world.known.cells.size(), 0), unseen_(world.known.cells.size(), 0) {
    const MapView map = world.view();
    // Flood fill over edge neighbours, with a stack of cells still to spread from.
    std::vector<Cell> pending;
    for (int k = 0; k < world.robotCount(); ++k) {
        const Vec2 middle = world.robot(k).axleMidpoint();
        const Cell start = map.cellOf(middle.x, middle.y);
        if (!map.contains(start) || blocked(map.obstacleValue(start))) continue;
        // Robots starting in one cell, or in the same one as an earlier robot, push it once.
        if (reachable_[map.index(start)]) continue;
        reachable_[map.index(start)] = 1;
        pending.push_back(start);
    }
    while (!pending.empty()) {
        const Cell c = pending.back();
        pending.pop_back();
        ++reachable_count_;
        const Cell neighbours[] = {{c.column - 1, c.row},
                                   {c.column + 1, c.row},
                                   {c.column, c.row - 1},
                                   {c.column, c.row + 1}};
        for (const Cell& n : neighbours) {
            if (!map.contains(n) || blocked(map.obstacleValue(n))) continue;
            std::uint8_t& r = reachable_[map.index(n)];
            if (r) continue;
            // Marked when pushed, not when popped, so a cell with several free neighbours enters
            // the stack once and is counted once.
            r = 1;
            pending.push_back(n);
        }
    }
    const std::vector<std::uint8_t>& marks = world.known.cells;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Cells already marked before the first step go straight into seen_, so update never adds
        // them.
        const bool seen = reachable_[i] && MarkCounts::seen(marks[i]);
        unseen_[i] = reachable_[i] && !seen;
        seen_ += seen;
    }
    if (world.seenBits.empty()) return;
    // One 64-bit word for each 8 bytes of a robot's row: cell 70 is bit 6 of word 1.
    reachableBits_.assign(world.seenStride / 8, 0);
    for (std::size_t i = 0; i < reachable_.size(); ++i)
        if (reachable_[i]) reachableBits_[i / 64] |= std::uint64_t(1) << (i % 64);
}

long long Coverage::reachableSeenBy(const RobotWorld& world, int k) const {
    const std::uint8_t* const bits = world.seenBy(k);
    // Without bits for the robot, the team's count stands in.
    if (!bits) return seen_;
    long long seen = 0;
    for (std::size_t w = 0; w < reachableBits_.size(); ++w) {
        std::uint64_t word;
        // Copied because the byte pointer need not be aligned for a 64-bit read.
        std::memcpy(&word, bits + w * 8, sizeof word);
        seen += __builtin_popcountll(word & reachableBits_[w]);
    }
    return seen;
}

double Coverage::reachableSeenShareBy(const RobotWorld& world, int k) const {
    return reachable_count_ > 0 ? double(reachableSeenBy(world, k)) / double(reachable_count_)
                                : 0.0;
}

long long Coverage::reachableSeenByEach(const RobotWorld& world) const {
    long long seen = 0;
    for (int k = 0; k < world.robotCount(); ++k) seen += reachableSeenBy(world, k);
    return seen;
}

long long Coverage::update(const RobotWorld& world) {
    long long added = 0;
    for (const std::uint32_t i : world.known.newlySeen) {
        added += unseen_[i];
        // Clearing the flag makes a cell listed again add 0.
        unseen_[i] = 0;
    }
    seen_ += added;
    return added;
}

double Coverage::reachableSeenShare() const {
    return reachable_count_ > 0 ? double(seen_) / double(reachable_count_) : 0.0;
}

// Leaves unseen_ and seen_ untouched, so it can be compared with the running count.
long long Coverage::countSeenPlain(const RobotWorld& world) const {
    long long seen = 0;
    const std::vector<std::uint8_t>& marks = world.known.cells;
    for (std::size_t i = 0; i < marks.size(); ++i)
        seen += reachable_[i] && MarkCounts::seen(marks[i]);
    return seen;
}
