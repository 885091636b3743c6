/*
 * Runs one exploration episode: reset() builds a world with its coverage and overlay, step()
 * drives it and turns newly seen cells into reward, and observe() reads the sensors and wheel
 * speeds. The step count is shared by all three, giving the overlay its index, the episode its end
 * and the first observation its ranges.
 */
#include "python/explore_episode.h"

#include <random>

#include "python/map_source.h"

DriveKeys keysOfAction(int action) {
    static constexpr unsigned LEFT[3] = {0, DriveKeys::LEFT_FASTER, DriveKeys::LEFT_SLOWER};
    static constexpr unsigned RIGHT[3] = {0, DriveKeys::RIGHT_FASTER, DriveKeys::RIGHT_SLOWER};
    // Action 5 is 3 x 1 + 2: left faster, right slower. An action outside 0..8 would index past
    // the tables.
    return DriveKeys(LEFT[action / 3] | RIGHT[action % 3]);
}

std::size_t episodeBytes(const SensorImage& map) {
    constexpr std::size_t BYTES_A_PIXEL = 3 + 1 + 1 + 2 + 2;
    constexpr std::size_t RECORDS = 4096;
    // A map of 100 x 100 pixels counts 9 x 10000 + 4096 = 94096 bytes.
    return std::size_t(map.width) * std::size_t(map.height) * BYTES_A_PIXEL + RECORDS;
}

std::uint64_t unforeseenSeed() {
    std::random_device device;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return std::uint64_t(device()) << 32 | device();
}

ExploreEpisode::ExploreEpisode(std::shared_ptr<const SensorImage> map,
                               const EpisodeOptions& options)
    : map_(std::move(map)), options_(options), seeds_(unforeseenSeed()) {}

std::string ExploreEpisode::reset(const std::uint64_t* seed, std::string& warning) {
    if (seed) seeds_ = *seed;
    const std::uint64_t startSeed = seed ? *seed : nextRandom(seeds_);
    // Built aside, so that a refused start leaves the former world, coverage, overlay and step
    // count in place.
    std::unique_ptr<RobotWorld> world = freshWorld(*map_);
    const std::string problem = applyStart(*world, options_.start, startSeed, start_, warning);
    if (!problem.empty()) return problem;
    world->realism = options_.realism;
    world->realism.seed = startSeed;
    world_ = std::move(world);
    coverage_ = std::make_unique<Coverage>(*world_);
    layer_ = std::make_unique<TrackLayer>(world_->width, world_->height, options_.steps);
    steps_ = 0;
    return "";
}

StepResult ExploreEpisode::step(int action) {
    StepResult result;
    result.collided = world_->advance(STEP_SECONDS, keysOfAction(action));
    // Called before the count goes up, so the first step is recorded as index 0.
    layer_->add(*world_, steps_, result.collided);
    ++steps_;
    const long long added = coverage_->update(*world_);
    const long long reachable = coverage_->reachableCells();
    // With 50 new cells of 2000 reachable the reward is 0.025, and a collision penalty of 0.1
    // makes it -0.075. With no reachable cell the share is skipped, avoiding a division by zero,
    // and the episode can end only by truncation.
    if (reachable > 0) result.reward = double(added) / double(reachable);
    if (result.collided) result.reward -= options_.collisionPenalty;
    result.terminated = reachable > 0 && coverage_->reachableSeen() == reachable;
    result.truncated = !result.terminated && steps_ >= options_.steps;
    return result;
}

void ExploreEpisode::observe(float* out) const {
    for (int k = 0; k < FAN_RAY_COUNT; ++k)
        out[k] = float(steps_ == 0 ? RAY_BOUND : world_->toldRanges()[k]);
    out[FAN_RAY_COUNT] = world_->leftSpeed;
    out[FAN_RAY_COUNT + 1] = world_->rightSpeed;
}
