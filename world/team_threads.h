#pragma once

#include <cstddef>
#include <vector>

#include "world/step_pool.h"

struct RobotWorld;

// Threads that sense a team's robots side by side in its step (RobotWorld::advanceTeam), one
// robot at a time each: the robots' fans and axle sweeps, the larger part of a step. The step
// gives the same bytes with any number of them.
class TeamThreads {
  public:
    // `threads` take part, the caller included: 1 senses on the caller's thread alone.
    explicit TeamThreads(int threads);

    int threads() const { return int(pool_.threads()); }
    // Senses every robot of `world`, whose step has stamped the robots layer, and returns once
    // all are done.
    void senseAll(RobotWorld& world);

  private:
    RobotWorld* world_ = nullptr;
    StepPool pool_;
    std::vector<std::size_t> robots_;
};
