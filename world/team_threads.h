#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "world/step_pool.h"

struct RobotWorld;

// Threads that step a team's robots side by side in its step (RobotWorld::advanceTeam), one
// robot at a time each: the robots' drives, and their fans and axle sweeps, the larger part of
// a step. The step gives the same bytes with any number of them.
class TeamThreads {
  public:
    // `threads` take part, the caller included: 1 senses on the caller's thread alone.
    explicit TeamThreads(int threads);
    // The threads a team of `robots` asked to step on `threads` takes: none where its step has
    // nothing to share out, a robot alone or one thread.
    static std::unique_ptr<TeamThreads> forTeam(int robots, int threads);

    int threads() const { return int(pool_.threads()); }
    // Runs (world.*part)(k) for every robot k of `world`, and returns once all are done.
    void forEachRobot(RobotWorld& world, void (RobotWorld::*part)(int));

  private:
    RobotWorld* world_ = nullptr;
    void (RobotWorld::*part_)(int) = nullptr;
    StepPool pool_;
    std::vector<std::size_t> robots_;
};
