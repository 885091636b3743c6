#pragma once

#include <cstdint>
#include <vector>

#include "world/vec3.h"

class Coverage;
struct RobotWorld;

// How many of the reachable cells each robot of a team has marked itself (its bits in
// RobotWorld::seenBits), kept step by step. Counting a robot's bits over the whole map after every
// step (Coverage::reachableSeenShareBy, the reference these counts are held to) costs a pass over
// the map per robot; a step marks only cells within the robot's reach, so each update looks at
// the words of its bits in a box about where the robot stood before and after the step.
class TeamSeenCounts {
  public:
    // The team where it starts, before any step, with its reachable cells.
    TeamSeenCounts(const RobotWorld& world, const Coverage& coverage);

    // After a step: adds what each robot newly marked, into added[k] for robot k + 1 too.
    void update(const RobotWorld& world, long long* added);
    long long seen(int k) const { return seen_[std::size_t(k)]; }
    // Every robot's count added up.
    long long seenByEach() const;

  private:
    // Counts robot k + 1's bits not yet counted in the words of its row from `first` to `last`.
    long long countWords(const std::uint8_t* bits, std::size_t k, std::size_t first,
                         std::size_t last);
    // Where robot k + 1 stands, and how far from there a step of its can mark: its axle's
    // midpoint, and the sensors' range with the axle sweep's reach about it.
    struct Reach {
        Vec2 middle;
        double radius;
    };
    static Reach reachOf(const RobotWorld& world, int k);

    std::vector<std::uint64_t> reachable_;  // a bit a reachable cell, as seenBits has them
    std::size_t words_;                     // of a robot's row
    std::vector<std::uint64_t> counted_;    // each robot's row of the bits already counted
    std::vector<long long> seen_;
    std::vector<Reach> last_;  // each robot's reach where the last step left it
};
