#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "python/explore_episode.h"
#include "world/step_pool.h"

// What a step leaves for each episode, in arrays of as many episodes as it reports on (obs
// count x OBSERVATION_SIZE).
struct BatchOutputs {
    float* observations;
    double* rewards;
    bool* terminated;
    bool* truncated;
    bool* collided;
    double* coverage;
};

// The bytes of memory this process may have: the machine's, or less where a limit of the
// process (RLIMIT_AS, RLIMIT_DATA) or of its control group says so.
std::uint64_t memoryLimit();

// n exploration episodes stepped in a fixed pool of threads, each thread taking the next episode
// not yet stepped. An episode that ends is reset on its next step, which returns its first
// observation with reward 0, neither ended, and ignores its action: the next-step autoreset of
// vector environments. Steps go either all together (step) or a few at a time (send, then
// receive the first done).
class EpisodeBatch {
  public:
    EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map,
                 const EpisodeOptions& options, std::size_t threads);

    std::size_t size() const { return episodes_.size(); }
    std::size_t threads() const { return pool_.threads(); }
    ExploreEpisode& episode(std::size_t i) { return episodes_[i]; }
    // Sent and not yet received.
    std::size_t inFlight() const { return pool_.outstanding() + held_.size(); }
    bool inFlight(std::size_t i) const { return sent_[i] != 0; }

    // Resets the episodes from `first` to before `end` in the threads, episode i from seeds[i]
    // when seeds is given (indexed from 0, as observations are), after waiting for any in
    // flight. Returns an empty string or the first refusal ("episode I: ..."); writes their
    // observations.
    std::string reset(std::size_t first, std::size_t end, const std::uint64_t* seeds,
                      float* observations);
    // One step of every episode with actions[i] (each checked to be 0..ACTION_COUNT-1 by the
    // caller), none in flight. Returns an empty string or the first failure (a refused
    // autoreset start, memory).
    std::string step(const std::int64_t* actions, const BatchOutputs& out);
    // Starts a step of episode ids[k] with actions[k], for each k below count: episodes not in
    // flight, each once.
    void send(const std::size_t* ids, const std::int64_t* actions, std::size_t count);
    // Waits for the first `count` episodes sent to be done (count at most inFlight()) and
    // writes their ids and outputs, the first done first. Returns an empty string or a failure
    // of one of them, which is then no longer in flight; the others stay in flight, the first
    // to be received next.
    std::string receive(std::size_t count, std::size_t* ids, const BatchOutputs& out);

  private:
    // What episode i does when the pool runs it.
    struct Order {
        bool reset = false;
        bool seeded = false;
        std::uint64_t seed = 0;
        std::int64_t action = 0;
    };
    // What it did.
    struct Outcome {
        StepResult result;
        std::string failure;
    };

    void run(std::size_t i);
    void report(std::size_t i, std::size_t k, const BatchOutputs& out) const;
    // Runs every order handed in and waits for them, returning the first failure.
    std::string runAll(std::size_t first, std::size_t end);
    void drain();

    std::vector<ExploreEpisode> episodes_;
    std::vector<char> ended_;  // ended in the last step: reset on the next
    std::vector<Order> orders_;
    std::vector<Outcome> outcomes_;
    std::vector<float> observations_;  // each episode's last, OBSERVATION_SIZE each
    std::vector<char> sent_;           // sent and not yet received
    std::vector<std::size_t> held_;    // done, not yet received
    std::vector<std::size_t> ids_;     // scratch: the ids handed in
    StepPool pool_;
};
