/*
 * Runs many episodes over one shared map, each writing to its own slots of the output arrays. In a
 * step the pool's threads touch only entry i of each array and vector, so they need no lock among
 * themselves; failures are kept per episode and gathered after the pool has finished.
 */
#include "python/episode_batch.h"

#include <algorithm>
#include <exception>

EpisodeBatch::EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map,
                           const EpisodeOptions& options, std::size_t threads)
    : ended_(n, 0), failures_(n), pool_(std::max<std::size_t>(1, std::min(threads, n))) {
    // The pool never has more threads than episodes, and at least one: 8 threads for 3 episodes
    // become 3.
    episodes_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) episodes_.emplace_back(map, options);
}

namespace {

std::string firstFailure(const std::vector<std::string>& failures) {
    for (std::size_t i = 0; i < failures.size(); ++i)
        if (!failures[i].empty()) return "episode " + std::to_string(i) + ": " + failures[i];
    return "";
}

}  // namespace

std::string EpisodeBatch::reset(const std::uint64_t* seeds, float* observations) {
    for (std::size_t i = 0; i < episodes_.size(); ++i) {
        std::string warning;
        const std::string problem = episodes_[i].reset(seeds ? &seeds[i] : nullptr, warning);
        // Stops at the first refusal: earlier episodes are already reset, later ones untouched.
        if (!problem.empty()) return "episode " + std::to_string(i) + ": " + problem;
        episodes_[i].observe(observations + i * OBSERVATION_SIZE);
        ended_[i] = 0;
    }
    return "";
}

std::string EpisodeBatch::step(const std::int64_t* actions, const BatchOutputs& out) {
    pool_.run(episodes_.size(), [&](std::size_t i) {
        ExploreEpisode& episode = episodes_[i];
        StepResult result;
        try {
            if (ended_[i]) {
                std::string warning;
                failures_[i] = episode.reset(nullptr, warning);
            } else {
                result = episode.step(int(actions[i]));
            }
        } catch (const std::exception& error) {
            // Caught per episode, so one failure does not keep the others from stepping.
            failures_[i] = error.what();
        }
        // A failed reset is tried again on the next step.
        ended_[i] = !failures_[i].empty() || result.terminated || result.truncated;
        episode.observe(out.observations + i * OBSERVATION_SIZE);
        out.rewards[i] = result.reward;
        out.terminated[i] = result.terminated;
        out.truncated[i] = result.truncated;
        out.collided[i] = result.collided;
        out.coverage[i] = episode.coverage();
    });
    const std::string failure = firstFailure(failures_);
    // Cleared for the next step, where a leftover text would mark its episode as ended again.
    std::fill(failures_.begin(), failures_.end(), std::string());
    return failure;
}
