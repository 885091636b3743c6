#include "python/episode_batch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>

EpisodeBatch::EpisodeBatch(std::size_t n, std::shared_ptr<const SensorImage> map,
                           const EpisodeOptions& options, std::size_t threads)
    : ended_(n, 0), failures_(n), pool_(std::max<std::size_t>(1, std::min(threads, n))) {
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

std::string EpisodeBatch::reset(std::size_t first, std::size_t end, const std::uint64_t* seeds,
                                float* observations) {
    pool_.run(end - first, [&](std::size_t k) {
        const std::size_t i = first + k;
        std::string warning;
        try {
            failures_[i] = episodes_[i].reset(seeds ? &seeds[i] : nullptr, warning);
        } catch (const std::exception& error) {
            failures_[i] = error.what();
        }
        if (!failures_[i].empty()) return;
        episodes_[i].observe(observations + i * OBSERVATION_SIZE);
        ended_[i] = 0;
    });
    const std::string failure = firstFailure(failures_);
    std::fill(failures_.begin(), failures_.end(), std::string());
    return failure;
}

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
        std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::uint64_t bytes = 0;
        if (max >> bytes) limit = std::min(limit, bytes);
    }
    return limit;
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
    std::fill(failures_.begin(), failures_.end(), std::string());
    return failure;
}
