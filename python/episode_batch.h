#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "python/explore_episode.h"
#include "world/step_pool.h"

// What one batch step leaves for each episode, in arrays of n (obs n x OBSERVATION_SIZE).
struct BatchOutputs {
    float* observations;
    double* rewards;
    bool* terminated;
    bool* truncated;
    bool* collided;
    double* coverage;
};

// n exploration episodes stepped together in a fixed pool of threads, each thread taking the
// next episode not yet stepped. An episode that ends is
// reset on its next step, which returns its first observation with reward 0, neither ended, and
// ignores its action: the next-step autoreset of vector environments.
// The bytes of memory this process may have: the machine's, or less where a limit of the
// process (RLIMIT_AS, RLIMIT_DATA) or of its control group says so.
std::uint64_t memoryLimit();

class EpisodeBatch {
  public:
    EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map,
                 const EpisodeOptions& options, std::size_t threads);

    std::size_t size() const { return episodes_.size(); }
    std::size_t threads() const { return pool_.threads(); }
    ExploreEpisode& episode(std::size_t i) { return episodes_[i]; }

    // Resets the episodes from `first` to before `end` in the threads, episode i from seeds[i]
    // when seeds is given (indexed from 0, as observations are). Returns an empty string or the
    // first refusal ("episode I: ..."); writes their observations.
    std::string reset(std::size_t first, std::size_t end, const std::uint64_t* seeds,
                      float* observations);
    // One step of every episode with actions[i] (each checked to be 0..ACTION_COUNT-1 by the
    // caller). Returns an empty string or the first failure (a refused autoreset start, memory).
    std::string step(const std::int64_t* actions, const BatchOutputs& out);

  private:
    std::vector<ExploreEpisode> episodes_;
    std::vector<char> ended_;  // ended in the last step: reset on the next
    std::vector<std::string> failures_;
    StepPool pool_;
};
