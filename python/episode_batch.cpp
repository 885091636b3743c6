/*
 * Runs many episodes on a pool of threads, each episode having its own slot for its order,
 * actions, outcome and observation. The calling thread fills slots, hands their indices to the
 * pool, takes finished indices back and only then copies results out. Between handing and taking
 * back, a slot belongs to the thread running it. Resetting and stepping wait for all they hand
 * out, while sending and receiving split the two halves, so episodes may return in another order.
 * An episode that has ended or failed is reset the next time it is run.
 */
#include "python/episode_batch.h"

#include "python/team_batch.h"
#include "session/usable_processors.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <numeric>

template <class Task>
EpisodeBatch<Task>::EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map,
                                 const Options& options, std::size_t threads)
    : floats_(Task::floats(options)),
      ended_(n, 0),
      orders_(n),
      actions_(n * Task::actions(options)),
      outcomes_(n),
      observations_(n * floats_),
      sent_(n, 0),
      pool_(n, std::max<std::size_t>(1, std::min({threads, n, std::size_t(usableProcessors())})),
            [this](std::size_t i) { run(i); }) {
    // The pool's callback reaches into episodes_, so no index may be handed out before this loop
    // is done.
    episodes_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) episodes_.emplace_back(map, options);
    for (Outcome& outcome : outcomes_) Task::prepare(options, outcome.result);
}

// Takes the smallest of the physical memory, the process's resource limits and its control group's
// limit. A bound that is unlimited or cannot be read is left out.
std::uint64_t memoryLimit() {
    std::uint64_t limit =
        std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit bound;
        if (getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
            limit = std::min<std::uint64_t>(limit, bound.rlim_cur);
    }
    // Control group version 2: the group named in /proc/self/cgroup ("0::/PATH").
    std::ifstream group("/proc/self/cgroup");
    std::string line;
    while (std::getline(group, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        // A line "0::/a/b" leads to /sys/fs/cgroup/a/b/memory.max. An unlimited group holds the
        // word "max" there, which does not read as a number and so changes nothing.
        std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::uint64_t bytes = 0;
        if (max >> bytes) limit = std::min(limit, bytes);
    }
    return limit;
}

void ExploreTask::report(const Episode& episode, const Result& result, std::size_t k,
                         const Outputs& out) {
    out.rewards[k] = result.reward;
    out.terminated[k] = result.terminated;
    out.truncated[k] = result.truncated;
    out.collided[k] = result.collided;
    // Coverage is read from the episode itself, not from the stored result, so this must run
    // before the episode is handed out again.
    out.coverage[k] = episode.begun() ? episode.coverage() : 0.0;
}

template <class Task>
void EpisodeBatch<Task>::run(std::size_t i) {
    Episode& episode = episodes_[i];
    const Order& order = orders_[i];
    Outcome& outcome = outcomes_[i];
    outcome.failure.clear();
    Task::clear(outcome.result);
    // An episode that ended on its last run ignores the action given now and starts afresh, so its
    // result stays as cleared above.
    const bool reset = order.reset || ended_[i];
    // Nothing may escape into the pool's thread, so an exception is kept as text for the calling
    // thread to return.
    try {
        std::string warning;
        if (reset)
            outcome.failure = episode.reset(order.seeded ? &order.seed : nullptr, warning);
        else
            Task::step(episode, &actions_[i * actions()], outcome.result);
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    // A failed reset is tried again on the next step.
    ended_[i] = !outcome.failure.empty() || Task::ends(outcome.result);
    if (episode.begun()) episode.observe(&observations_[i * floats_]);
}

// i is the episode and k its row in the output: with ids 7, 2 received, episode 2 fills row 1.
template <class Task>
void EpisodeBatch<Task>::report(std::size_t i, std::size_t k, const Outputs& out) const {
    std::copy_n(&observations_[i * floats_], floats_, out.observations + k * floats_);
    Task::report(episodes_[i], outcomes_[i].result, k, out);
}

template <class Task>
std::string EpisodeBatch<Task>::runAll(std::size_t first, std::size_t end) {
    ids_.resize(end - first);
    std::iota(ids_.begin(), ids_.end(), first);
    pool_.hand(ids_.data(), ids_.size());
    // Indices come back in any order and are only counted, so nothing else may be in flight. The
    // failure returned is the one with the lowest index.
    for (std::size_t k = first; k < end; ++k) pool_.takeBack();
    for (std::size_t i = first; i < end; ++i)
        if (!outcomes_[i].failure.empty())
            return "episode " + std::to_string(i) + ": " + outcomes_[i].failure;
    return "";
}

template <class Task>
void EpisodeBatch<Task>::drain() {
    while (pool_.outstanding() > 0) pool_.takeBack();
    held_.clear();
    std::fill(sent_.begin(), sent_.end(), 0);
}

template <class Task>
std::string EpisodeBatch<Task>::reset(std::size_t first, std::size_t end,
                                      const std::uint64_t* seeds, float* observations) {
    // This empties the whole batch, not just the range, so results sent for but not received are
    // lost.
    drain();
    for (std::size_t i = first; i < end; ++i)
        orders_[i] = Order{true, seeds != nullptr, seeds ? seeds[i] : 0};
    const std::string failure = runAll(first, end);
    // Seeds and observations are indexed by episode, not from first, so a caller resetting in
    // ranges passes the same whole arrays each time. A failed episode's row is left unwritten.
    for (std::size_t i = first; i < end; ++i) {
        if (!outcomes_[i].failure.empty()) continue;
        std::copy_n(&observations_[i * floats_], floats_, observations + i * floats_);
        ended_[i] = 0;
    }
    return failure;
}

template <class Task>
std::string EpisodeBatch<Task>::step(const std::int64_t* actions, const Outputs& out) {
    const std::size_t n = episodes_.size();
    // Clears the reset orders left by an earlier reset, which would otherwise start every episode
    // again.
    std::fill(orders_.begin(), orders_.end(), Order{});
    std::copy_n(actions, actions_.size(), actions_.begin());
    const std::string failure = runAll(0, n);
    for (std::size_t i = 0; i < n; ++i) report(i, i, out);
    return failure;
}

// The ids must be distinct and not in flight, since a running episode may be reading the slots
// written here.
template <class Task>
void EpisodeBatch<Task>::send(const std::size_t* ids, const std::int64_t* actions,
                              std::size_t count) {
    const std::size_t each = this->actions();
    for (std::size_t k = 0; k < count; ++k) {
        orders_[ids[k]] = Order{};
        std::copy_n(actions + k * each, each, &actions_[ids[k] * each]);
        sent_[ids[k]] = 1;
    }
    pool_.hand(ids, count);
}

// Episodes held back by an earlier failure go out before newly finished ones. The caller must make
// sure that at least count are sent and not yet received.
template <class Task>
std::string EpisodeBatch<Task>::receive(std::size_t count, std::size_t* ids, const Outputs& out) {
    for (std::size_t k = 0; k < count; ++k) {
        if (k < held_.size()) {
            ids[k] = held_[k];
        } else {
            ids[k] = pool_.takeBack();
        }
    }
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(std::min(count, held_.size())));
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = ids[k];
        if (outcomes_[i].failure.empty()) continue;
        // The others come back with the next receive, in the order they were done.
        sent_[i] = 0;
        // With ids 5, 2, 7 and a failure in 2, held_ starts with 5, 7, ahead of any still waiting.
        // Nothing has been reported yet, so no result is lost.
        held_.insert(held_.begin(), ids, ids + k);
        held_.insert(held_.begin() + std::ptrdiff_t(k), ids + k + 1, ids + count);
        return "episode " + std::to_string(i) + ": " + outcomes_[i].failure;
    }
    for (std::size_t k = 0; k < count; ++k) {
        sent_[ids[k]] = 0;
        report(ids[k], k, out);
    }
    return "";
}

// The template's members are defined in this file, so a new task needs its own line here to link.
template class EpisodeBatch<ExploreTask>;
template class EpisodeBatch<TeamTask>;
