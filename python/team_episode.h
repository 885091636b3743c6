#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "python/explore_episode.h"
#include "python/team_rows.h"
#include "python/team_seen_counts.h"

// The exploration task for a team: robots on one map learning into one grid, each rewarded for
// the share of the reachable cells newly seen (by the team, or by the robot itself), penalised
// for its collisions, for a fixed number of steps that all the robots share. No Python here:
// TeamExploreEnv steps one, a batch many in threads.

struct TeamOptions {
    long long steps = 0;  // truncated after these
    double collisionPenalty = 0.0;
    int robots = 1;
    // None: robot 1 at the default start, the others drawn; one random: all drawn; else one a
    // robot (applyTeamStarts).
    std::vector<StartChoice> starts;
    // Every robot gets the share the team newly saw; else each the share it newly saw itself.
    bool sharedReward = true;
    // Noise, slip and the walls' mode (hold: a step that collides is undone), each episode's
    // draws keyed by the seed its starts are drawn from.
    Realism realism;
};

// What a team's step leaves for each robot: its reward and what it met.
struct TeamStepResult {
    bool terminated = false;  // every reachable cell seen by the team
    bool truncated = false;   // the steps ran out first
};

// The memory a team's episode on `map` holds once reset: a robot's episode, and each further
// robot's rows of seen and counted bits.
std::size_t teamEpisodeBytes(const SensorImage& map, int robots);

// Empty, or why `map` cannot hold a team of `robots` (RobotWorld::teamProblem).
std::string teamProblem(const SensorImage& map, int robots);

class TeamEpisode {
  public:
    TeamEpisode(std::shared_ptr<const SensorImage> map, const TeamOptions& options);

    // Begins an episode, the starts drawn from `seed` when it is given, else from the episode's
    // own sequence of seeds, which a given seed restarts. Returns an empty string, or why the
    // starts were refused; `warning` gets why a default start is blocked.
    std::string reset(const std::uint64_t* seed, std::string& warning);
    // One step of the team, robot k + 1 with actions[k]'s keys (each 0..ACTION_COUNT-1, checked
    // by the caller): rewards[k] and contacts[k] for each robot.
    TeamStepResult step(const std::int64_t* actions, double* rewards, Contact* contacts);
    // Writes the observations: OBSERVATION_SIZE floats a robot, robot 1's first.
    void observe(float* out) const;

    bool begun() const { return world_ != nullptr; }
    int robots() const { return options_.robots; }
    // The team's share of the reachable cells seen, and robot k + 1's own.
    double coverage() const { return coverage_->reachableSeenShare(); }
    double coverageOf(int k) const;
    // The same counted over the whole map (Coverage::reachableSeenShareBy), the reference.
    double plainCoverageOf(int k) const;
    // The robots' own reachable seen cells added up, over the team's, less 1: the share of the
    // team's work done more than once.
    double overlap() const;
    long long steps() const { return steps_; }
    const RobotWorld& world() const { return *world_; }
    // A reset replaces these rather than changes them: those taken here stay that episode's.
    std::shared_ptr<const RobotWorld> sharedWorld() const { return world_; }
    std::shared_ptr<const TeamRows> sharedRows() const { return rows_; }
    const std::vector<StartPose>& starts() const { return starts_; }
    const TeamOptions& options() const { return options_; }
    const SensorImage& map() const { return *map_; }
    // The runner's overlay for the episode so far, each robot's track in its hue.
    std::vector<std::uint8_t> overlay() const { return layer_->overlay(*world_); }

  private:
    long long seenBy(int k) const;

    std::shared_ptr<const SensorImage> map_;
    TeamOptions options_;
    std::uint64_t seeds_;
    std::shared_ptr<RobotWorld> world_;
    std::shared_ptr<TeamRows> rows_;
    std::unique_ptr<Coverage> coverage_;
    std::unique_ptr<TeamSeenCounts> seen_;  // null for a robot alone, whose cells are the team's
    std::unique_ptr<TrackLayer> layer_;
    std::vector<DriveKeys> keys_;
    std::vector<long long> added_;
    long long steps_ = 0;
    std::vector<StartPose> starts_;
};
