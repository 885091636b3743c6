#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/start_option.h"
#include "session/track_outputs.h"
#include "world/coverage.h"
#include "world/robot_world.h"

// The exploration task: a robot on a map, rewarded for the share of the reachable free cells its
// sensors newly see, penalised for collisions, for a fixed number of steps. No Python here:
// ExploreEnv steps one, EpisodeBatch many in threads.

// The observation: the 133 ranges of the last fan, then the left and right wheel speeds.
constexpr int OBSERVATION_SIZE = FAN_RAY_COUNT + 2;
// The actions: 3 x left + right, each wheel 0 neither key, 1 faster, 2 slower.
constexpr int ACTION_COUNT = 9;
DriveKeys keysOfAction(int action);

// Set from ExploreEnv's arguments, whose defaults are the Python side's.
struct EpisodeOptions {
    long long steps = 0;  // truncated after these
    double collisionPenalty = 0.0;
    StartChoice start;
    Realism realism;  // each episode's draws keyed by the seed its start is drawn from
};

struct StepResult {
    double reward = 0.0;
    bool terminated = false;  // every reachable cell seen
    bool truncated = false;   // the steps ran out first
    bool collided = false;
};

// Where an episode's own sequence of seeds begins until a seed is given: the system's entropy.
std::uint64_t unforeseenSeed();

// The memory an episode on `map` holds once reset: its world's copy of the map (3 bytes a pixel),
// learnt grid and texture, its coverage's two grids and its overlay's two, and the records
// themselves.
std::size_t episodeBytes(const SensorImage& map);

class ExploreEpisode {
  public:
    // The map is shared by the episodes of a batch, and copied into each episode's world.
    ExploreEpisode(std::shared_ptr<const SensorImage> map, const EpisodeOptions& options);

    // Begins an episode. A random start is drawn from `seed` when it is given, else from the
    // episode's own sequence of seeds, which a given seed restarts. Returns an empty string, or
    // why the start was refused; `warning` gets why a default start is blocked.
    std::string reset(const std::uint64_t* seed, std::string& warning);
    // One step with the action's keys (0..ACTION_COUNT-1, checked by the caller).
    StepResult step(int action);
    // Writes the observation: OBSERVATION_SIZE floats. Before the first step every range is the
    // full 0.2, as a controller's first line has it.
    void observe(float* out) const;

    // Whether an episode has begun (reset has succeeded once).
    bool begun() const { return world_ != nullptr; }
    double coverage() const { return coverage_->reachableSeenShare(); }
    long long steps() const { return steps_; }
    const RobotWorld& world() const { return *world_; }
    // The episode's world, which a reset replaces rather than changes: one taken here stays
    // that episode's.
    std::shared_ptr<const RobotWorld> sharedWorld() const { return world_; }
    const StartPose& start() const { return start_; }
    const EpisodeOptions& options() const { return options_; }
    // The overlay the runner writes, for the episode so far: RGB, top row first.
    std::vector<std::uint8_t> overlay() const { return layer_->overlay(*world_); }

  private:
    std::shared_ptr<const SensorImage> map_;
    EpisodeOptions options_;
    std::uint64_t seeds_;
    std::shared_ptr<RobotWorld> world_;
    std::unique_ptr<Coverage> coverage_;
    std::unique_ptr<TrackLayer> layer_;
    long long steps_ = 0;
    StartPose start_;
};
