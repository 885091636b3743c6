#include "world/team_threads.h"

#include <numeric>

#include "world/robot_world.h"

TeamThreads::TeamThreads(int threads)
    : pool_(MAX_ROBOTS, std::size_t(threads),
            [this](std::size_t k) { world_->senseRobot(int(k)); }),
      robots_(MAX_ROBOTS) {
    std::iota(robots_.begin(), robots_.end(), std::size_t(0));
}

void TeamThreads::senseAll(RobotWorld& world) {
    world_ = &world;
    const std::size_t count = std::size_t(world.robotCount());
    pool_.hand(robots_.data(), count);
    for (std::size_t k = 0; k < count; ++k) pool_.takeBack();
    world_ = nullptr;
}
