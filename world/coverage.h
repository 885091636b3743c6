#pragma once

// How much of the floor the robot could reach it has seen: the reachable cells (free cells
// connected to the start's cell, the axle midpoint's, through free cells sharing an edge) and how
// many of them the learnt grid marks free or track.

#include <cstdint>
#include <vector>

struct RobotWorld;

// The robots' own reachable seen cells added up (seenByEach) over the team's (seen), less 1: the
// share of a team's work done more than once; 0 before the team has seen any.
inline double teamOverlap(long long seenByEach, long long seen) {
    return seen > 0 ? double(seenByEach) / double(seen) - 1.0 : 0.0;
}

class Coverage {
  public:
    // The robots where they start, before any step: the reachable cells are those reachable from
    // any of them.
    explicit Coverage(const RobotWorld& world);

    long long reachableCells() const { return reachable_count_; }
    long long reachableSeen() const { return seen_; }
    // 0 when there are no reachable cells.
    double reachableSeenShare() const;

    // After each step: counts the reachable cells the step marked free or track first, from the
    // grid's list of the cells it saw first (MarkGrid::newlySeen), whatever the map's size.
    // Returns how many the step added.
    long long update(const RobotWorld& world);
    // Of the reachable cells, the share robot k + 1 of a team marked free or track itself (its
    // bits in RobotWorld::seenBits); 0 when there are no reachable cells.
    double reachableSeenShareBy(const RobotWorld& world, int k) const;
    // How many reachable cells the robots saw each themselves, added up: the team's reachable
    // seen cells, and more where robots saw the same cell.
    long long reachableSeenByEach(const RobotWorld& world) const;
    // The same count over the whole grid: the reference update is held to.
    long long countSeenPlain(const RobotWorld& world) const;

    // 1 a reachable cell, 0 any other, in the learnt grid's order (bottom row first).
    const std::vector<std::uint8_t>& reachable() const { return reachable_; }

  private:
    long long reachableSeenBy(const RobotWorld& world, int k) const;

    std::vector<std::uint8_t> reachable_;
    // reachable_ a bit a cell, as RobotWorld::seenBits holds a robot's cells.
    std::vector<std::uint64_t> reachableBits_;
    // 1 a reachable cell not yet seen: a seen reachable cell stays seen, for the marks free and
    // track only ever rise and never to an obstacle's on a free cell.
    std::vector<std::uint8_t> unseen_;
    long long reachable_count_ = 0;
    long long seen_ = 0;
};
