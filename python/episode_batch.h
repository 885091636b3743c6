#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "python/explore_episode.h"
#include "world/step_pool.h"

// What a step leaves for each robot's episode, in arrays of as many episodes as it reports on
// (observations count x OBSERVATION_SIZE).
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

// What a batch needs of a task, here a robot's exploration episode, and a team's
// (team_batch.h): its Episode made from Options; the actions and observation floats an episode
// takes and gives; a step, with what it leaves (Result, kept for each episode until reported,
// made ready once and cleared before each step or reset); whether that ends the episode; and
// its report into the Outputs of a step.
struct ExploreTask {
    using Episode = ExploreEpisode;
    using Options = EpisodeOptions;
    using Result = StepResult;
    using Outputs = BatchOutputs;
    static std::size_t actions(const Options&) { return 1; }
    static std::size_t floats(const Options&) { return OBSERVATION_SIZE; }
    static void prepare(const Options&, Result&) {}
    static void clear(Result& result) { result = Result(); }
    static void step(Episode& episode, const std::int64_t* actions, Result& result) {
        result = episode.step(int(actions[0]));
    }
    static bool ends(const Result& result) { return result.terminated || result.truncated; }
    // Reports episode i's step (or reset, with a Result of none) as the k-th of `out`.
    static void report(const Episode& episode, const Result& result, std::size_t k,
                       const Outputs& out);
};

// n exploration episodes stepped in a fixed pool of threads, each thread taking the next episode
// not yet stepped. An episode that ends is reset on its next step, which returns its first
// observation with reward 0, neither ended, and ignores its action: the next-step autoreset of
// vector environments. Steps go either all together (step) or a few at a time (send, then
// receive the first done).
template <class Task>
class EpisodeBatch {
  public:
    using Episode = typename Task::Episode;
    using Options = typename Task::Options;
    using Outputs = typename Task::Outputs;

    // `threads` take part, the caller included, at most n and at most the processors this
    // process may run on: a thread beyond them would share one with another, and a step of
    // every episode waits for the one it was put aside in.
    EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map, const Options& options,
                 std::size_t threads);

    std::size_t size() const { return episodes_.size(); }
    std::size_t threads() const { return pool_.threads(); }
    Episode& episode(std::size_t i) { return episodes_[i]; }
    // An episode's actions and observation floats.
    std::size_t actions() const { return actions_.size() / episodes_.size(); }
    std::size_t floats() const { return floats_; }
    // Sent and not yet received.
    std::size_t inFlight() const { return pool_.outstanding() + held_.size(); }
    bool inFlight(std::size_t i) const { return sent_[i] != 0; }

    // Resets the episodes from `first` to before `end` in the threads, episode i from seeds[i]
    // when seeds is given (indexed from 0, as observations are), after waiting for any in
    // flight. Returns an empty string or the first refusal ("episode I: ..."); writes their
    // observations, floats() an episode.
    std::string reset(std::size_t first, std::size_t end, const std::uint64_t* seeds,
                      float* observations);
    // One step of every episode, episode i with the actions() from actions + i x actions()
    // (each checked to be 0..ACTION_COUNT-1 by the caller), none in flight. Returns an empty
    // string or the first failure (a refused autoreset start, memory).
    std::string step(const std::int64_t* actions, const Outputs& out);
    // Starts a step of episode ids[k] with the actions() from actions + k x actions(), for each
    // k below count: episodes not in flight, each once.
    void send(const std::size_t* ids, const std::int64_t* actions, std::size_t count);
    // Waits for the first `count` episodes sent to be done (count at most inFlight()) and
    // writes their ids and outputs, the first done first. Returns an empty string or a failure
    // of one of them, which is then no longer in flight; the others stay in flight, the first
    // to be received next.
    std::string receive(std::size_t count, std::size_t* ids, const Outputs& out);

  private:
    // What episode i does when the pool runs it; its actions are in actions_.
    struct Order {
        bool reset = false;
        bool seeded = false;
        std::uint64_t seed = 0;
    };
    // What it did.
    struct Outcome {
        typename Task::Result result;
        std::string failure;
    };

    void run(std::size_t i);
    void report(std::size_t i, std::size_t k, const Outputs& out) const;
    // Runs every order handed in and waits for them, returning the first failure.
    std::string runAll(std::size_t first, std::size_t end);
    void drain();

    std::vector<Episode> episodes_;
    std::size_t floats_;
    std::vector<char> ended_;  // ended in the last step: reset on the next
    std::vector<Order> orders_;
    std::vector<std::int64_t> actions_;  // each episode's, actions() each
    std::vector<Outcome> outcomes_;
    std::vector<float> observations_;  // each episode's last, floats_ each
    std::vector<char> sent_;           // sent and not yet received
    std::vector<std::size_t> held_;    // done, not yet received
    std::vector<std::size_t> ids_;     // scratch: the ids handed in
    StepPool pool_;
};
