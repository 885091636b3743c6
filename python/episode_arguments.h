#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "python/start_choice.h"
#include "world/sensor_image.h"

// The arguments the exploration environments take from Python, read and checked alike for one
// robot and a team, one episode and a batch: each raises TypeError or ValueError saying what is
// wrong.

// The name of a Python value's type, for the messages.
std::string typeName(pybind11::handle value);

// seconds (an int or float) as the runner's --seconds counts them into steps.
long long episodeStepsOf(pybind11::handle seconds);
// A finite number of at least 0.
double collisionPenaltyOf(pybind11::handle penalty);
// An action: an int (or numpy integer) from 0 to ACTION_COUNT-1; `name` says whose.
int actionOf(pybind11::handle action, const std::string& name = "action");
// Actions for `n` environments: an int array of shape (n,), or of `shape` where one is given.
std::vector<std::int64_t> actionsOf(pybind11::handle actions, std::size_t n,
                                    const std::vector<std::size_t>& shape = {});
// A count from `least` to `most`, by default 2^20: more episodes than this would not fit in
// memory with any map.
std::size_t countOf(pybind11::handle value, const char* name, long long least = 1,
                    long long most = 1 << 20);
// A batch's seeds: none, one int (environment i gets seed + i), or a sequence of n ints.
std::vector<std::uint64_t> batchSeedsOf(pybind11::handle seed, std::size_t n);
// Environment ids: distinct ints from 0 to n-1, in a sequence or a 1-d array.
std::vector<std::size_t> idsOf(pybind11::handle envIds, std::size_t n);

// Raises the warning as a RuntimeWarning, if there is one.
void warnOf(const std::string& warning);

// Begins an episode of `episode` (ExploreEpisode or TeamEpisode) from `seed`, None for its own
// sequence: ValueError for a refused start, a RuntimeWarning for a blocked default one.
template <class Episode>
void resetOrRaise(Episode& episode, pybind11::handle seed) {
    std::uint64_t value = 0;
    if (!seed.is_none()) value = seedOf(seed);
    std::string warning;
    const std::string problem = episode.reset(seed.is_none() ? nullptr : &value, warning);
    if (!problem.empty()) throw pybind11::value_error("start refused: " + problem);
    warnOf(warning);
}

// Refuses, before any episode is made, n episodes of `bytes` each once reset that this process
// could not hold: MemoryError.
void refuseBeyondMemory(std::size_t n, std::size_t bytes, const SensorImage& map);

// The overlay the runner writes, as an (height, width, 3) RGB array.
pybind11::array_t<std::uint8_t> overlayArray(int width, int height,
                                             const std::vector<std::uint8_t>& rgb);

// One step or reset of a batch at a time: a second thread's call is refused, not run over the
// first.
class BatchLock {
  public:
    explicit BatchLock(std::mutex& mutex) : mutex_(mutex) {
        if (!mutex_.try_lock())
            throw std::runtime_error("this VectorEnv is being stepped in another thread");
    }
    ~BatchLock() { mutex_.unlock(); }
    BatchLock(const BatchLock&) = delete;
    BatchLock& operator=(const BatchLock&) = delete;

  private:
    std::mutex& mutex_;
};
