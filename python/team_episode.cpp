#include "python/team_episode.h"

#include "python/map_source.h"
#include "session/start_option.h"

std::size_t teamEpisodeBytes(const SensorImage& map, int robots) {
    const std::size_t cells = std::size_t(map.width) * std::size_t(map.height);
    // The robots layer's two bytes a cell, and a bit a cell for each robot's seen and counted
    // cells.
    return episodeBytes(map) + (robots > 1 ? cells * 2 + std::size_t(robots) * cells / 4 : 0);
}

TeamEpisode::TeamEpisode(std::shared_ptr<const SensorImage> map, const TeamOptions& options)
    : map_(std::move(map)),
      options_(options),
      seeds_(unforeseenSeed()),
      keys_(std::size_t(options.robots)),
      added_(std::size_t(options.robots)) {}

std::string teamProblem(const SensorImage& map, int robots) {
    return freshWorld(map)->teamProblem(robots);
}

std::string TeamEpisode::reset(const std::uint64_t* seed, std::string& warning) {
    if (seed) seeds_ = *seed;
    const std::uint64_t startSeed = seed ? *seed : nextRandom(seeds_);
    std::unique_ptr<RobotWorld> world = freshWorld(*map_);
    const std::string problem = world->teamProblem(options_.robots);
    if (!problem.empty()) return problem;
    world->setRobotCount(options_.robots);
    std::vector<StartPose> starts;
    const std::string refused =
        applyTeamStarts(*world, options_.starts, startSeed, starts, warning);
    if (!refused.empty()) return refused;
    world->realism = options_.realism;
    world->realism.seed = startSeed;
    world_ = std::move(world);
    starts_ = std::move(starts);
    rows_ = std::make_shared<TeamRows>();
    if (options_.robots > 1) rows_->refresh(*world_);
    coverage_ = std::make_unique<Coverage>(*world_);
    seen_ = options_.robots > 1 ? std::make_unique<TeamSeenCounts>(*world_, *coverage_) : nullptr;
    layer_ = std::make_unique<TrackLayer>(world_->width, world_->height, options_.steps);
    steps_ = 0;
    return "";
}

TeamStepResult TeamEpisode::step(const std::int64_t* actions, double* rewards, Contact* contacts) {
    const int robots = options_.robots;
    for (int k = 0; k < robots; ++k) keys_[std::size_t(k)] = keysOfAction(int(actions[k]));
    world_->advanceTeam(STEP_SECONDS, keys_.data(), contacts);
    for (int k = 0; k < robots; ++k) layer_->add(*world_, steps_, contacts[k].any(), k);
    ++steps_;
    const long long added = coverage_->update(*world_);
    if (seen_)
        seen_->update(*world_, added_.data());
    else
        added_[0] = added;
    if (robots > 1) rows_->refresh(*world_);
    const long long reachable = coverage_->reachableCells();
    for (int k = 0; k < robots; ++k) {
        const long long newly = options_.sharedReward ? added : added_[std::size_t(k)];
        rewards[k] = reachable > 0 ? double(newly) / double(reachable) : 0.0;
        if (contacts[k].any()) rewards[k] -= options_.collisionPenalty;
    }
    TeamStepResult result;
    result.terminated = reachable > 0 && coverage_->reachableSeen() == reachable;
    result.truncated = !result.terminated && steps_ >= options_.steps;
    return result;
}

void TeamEpisode::observe(float* out) const {
    for (int k = 0; k < options_.robots; ++k, out += OBSERVATION_SIZE) {
        const Robot& robot = world_->robot(k);
        const std::array<double, FAN_RAY_COUNT>& ranges = world_->toldRanges(k);
        for (int r = 0; r < FAN_RAY_COUNT; ++r)
            out[r] = float(steps_ == 0 ? RAY_BOUND : ranges[std::size_t(r)]);
        out[FAN_RAY_COUNT] = robot.leftSpeed;
        out[FAN_RAY_COUNT + 1] = robot.rightSpeed;
    }
}

long long TeamEpisode::seenBy(int k) const {
    return seen_ ? seen_->seen(k) : coverage_->reachableSeen();
}

double TeamEpisode::coverageOf(int k) const {
    const long long reachable = coverage_->reachableCells();
    return reachable > 0 ? double(seenBy(k)) / double(reachable) : 0.0;
}

double TeamEpisode::plainCoverageOf(int k) const {
    return seen_ ? coverage_->reachableSeenShareBy(*world_, k) : coverage_->reachableSeenShare();
}

double TeamEpisode::overlap() const {
    if (!seen_) return 0.0;
    return teamOverlap(seen_->seenByEach(), coverage_->reachableSeen());
}
