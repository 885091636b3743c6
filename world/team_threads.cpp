/*
 * Runs one member function of the world per robot on a StepPool, whose item reads the call's
 * target from two fields.
 */
#include "world/team_threads.h"

#include <numeric>

#include "world/robot_world.h"

TeamThreads::TeamThreads(int threads)
    : pool_(MAX_ROBOTS, std::size_t(threads), [this](std::size_t k) { (world_->*part_)(int(k)); }),
      robots_(MAX_ROBOTS) {
    std::iota(robots_.begin(), robots_.end(), std::size_t(0));
}

void TeamThreads::forEachRobot(RobotWorld& world, void (RobotWorld::*part)(int)) {
    // Both fields are set before hand(), whose store to tail_ publishes them to the threads.
    world_ = &world;
    part_ = part;
    const std::size_t count = std::size_t(world.robotCount());
    pool_.hand(robots_.data(), count);
    // One takeBack() per index, so no robot's part still runs when world_ is cleared.
    for (std::size_t k = 0; k < count; ++k) pool_.takeBack();
    world_ = nullptr;
}

std::unique_ptr<TeamThreads> TeamThreads::forTeam(int robots, int threads) {
    if (robots == 1 || threads == 1) return nullptr;
    return std::make_unique<TeamThreads>(threads);
}
