#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "python/bindings.h"
#include "python/episode_batch.h"
#include "python/realism_choice.h"
#include "python/start_choice.h"
#include "session/decimal_seconds.h"
#include "session/run_choices.h"
#include "session/usable_processors.h"

namespace py = pybind11;

namespace {

std::string typeName(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

bool isNumber(py::handle value) {
    return (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) && !PyBool_Check(value.ptr());
}

// The options every exploration episode takes, as ExploreEnv and VectorEnv pass them on.
EpisodeOptions optionsOf(py::handle seconds, py::handle start, py::handle collisionPenalty,
                         const py::tuple& realism) {
    EpisodeOptions options;
    if (!isNumber(seconds))
        throw py::type_error("seconds must be a number, not " + typeName(seconds));
    // The runner's --seconds rule, on the number as Python writes it: seconds=0.145 runs the
    // steps of --seconds 0.145.
    const std::string text = PyLong_Check(seconds.ptr()) ? py::str(seconds).cast<std::string>()
                                                         : secondsText(seconds.cast<double>());
    if (!readRunSteps(text, options.steps).empty() || options.steps < 1)
        throw py::value_error("seconds must be from 0.005 (one step) to " +
                              std::string(MAX_WHOLE_DIGITS, '9') + ", not " +
                              py::repr(seconds).cast<std::string>());
    if (!isNumber(collisionPenalty))
        throw py::type_error("collision_penalty must be a number, not " +
                             typeName(collisionPenalty));
    options.collisionPenalty = collisionPenalty.cast<double>();
    if (!(std::isfinite(options.collisionPenalty) && options.collisionPenalty >= 0.0))
        throw py::value_error("collision_penalty must be a finite number of at least 0");
    options.start = startChoiceOf(start);
    options.realism = realismOf(realism[0], realism[1], realism[2], realism[3]);
    return options;
}

// An action: an int (or numpy integer) from 0 to ACTION_COUNT-1.
int actionOf(py::handle action) {
    if (PyBool_Check(action.ptr()) || !PyIndex_Check(action.ptr()))
        throw py::type_error("action must be an int from 0 to 8, not " + typeName(action));
    const py::int_ index = py::reinterpret_steal<py::int_>(PyNumber_Index(action.ptr()));
    if (!index) {
        // An array of more than one element, say.
        PyErr_Clear();
        throw py::type_error("action must be an int from 0 to 8, not " + typeName(action));
    }
    long long value = PyLong_AsLongLong(index.ptr());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        value = -1;
    }
    if (value < 0 || value >= ACTION_COUNT)
        throw py::value_error("action must be an int from 0 to 8, not " +
                              py::repr(action).cast<std::string>());
    return int(value);
}

void warnOf(const std::string& warning) {
    if (!warning.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 2) != 0)
        throw py::error_already_set();
}

py::array_t<float> observationArray(const ExploreEpisode& episode) {
    py::array_t<float> observation(OBSERVATION_SIZE);
    episode.observe(observation.mutable_data());
    return observation;
}

py::array_t<std::uint8_t> overlayArray(const ExploreEpisode& episode) {
    const RobotWorld& world = episode.world();
    const std::vector<std::uint8_t> rgb = episode.overlay();
    py::array_t<std::uint8_t> image({world.height, world.width, 3});
    std::copy(rgb.begin(), rgb.end(), image.mutable_data());
    return image;
}

// One exploration episode at a time, for ExploreEnv.
class Episode {
  public:
    Episode(py::handle map, py::handle seconds, py::handle occupancy, py::handle start,
            py::handle collisionPenalty, const py::tuple& realism)
        : episode_(loadMapOrRaise(map, flagOf(occupancy, "occupancy")),
                   optionsOf(seconds, start, collisionPenalty, realism)) {}

    py::array_t<float> reset(py::handle seed) {
        std::uint64_t value = 0;
        if (!seed.is_none()) value = seedOf(seed);
        std::string warning;
        const std::string problem = episode_.reset(seed.is_none() ? nullptr : &value, warning);
        if (!problem.empty()) throw py::value_error("start refused: " + problem);
        warnOf(warning);
        return observationArray(episode_);
    }

    py::tuple step(py::handle action) {
        const int chosen = actionOf(action);
        if (!episode_.begun()) throw std::runtime_error("reset() must come before step()");
        const StepResult result = episode_.step(chosen);
        return py::make_tuple(observationArray(episode_), result.reward, result.terminated,
                              result.truncated, result.collided);
    }

    const ExploreEpisode& episode() const {
        if (!episode_.begun()) throw std::runtime_error("reset() must come first");
        return episode_;
    }
    long long limit() const { return episode_.options().steps; }
    double penalty() const { return episode_.options().collisionPenalty; }

  private:
    ExploreEpisode episode_;
};

// Many episodes stepped together in C++ threads, the interpreter let go, for VectorEnv.
class Batch {
  public:
    Batch(py::handle n, py::handle map, py::handle seconds, py::handle occupancy, py::handle start,
          py::handle collisionPenalty, const py::tuple& realism, py::handle threads,
          py::handle batchSize)
        : Batch(countOf(n, "n"), sharedMap(map, occupancy),
                optionsOf(seconds, start, collisionPenalty, realism),
                threads.is_none() ? usableProcessors() : countOf(threads, "threads")) {
        batchSize_ = batch_.size();
        if (!batchSize.is_none()) {
            batchSize_ = countOf(batchSize, "batch_size");
            if (batchSize_ > batch_.size())
                throw py::value_error(
                    "batch_size must be from 1 to n = " + std::to_string(batch_.size()) + ", not " +
                    std::to_string(batchSize_));
        }
    }

    py::array_t<float> reset(py::handle seed) {
        const std::size_t n = batch_.size();
        std::vector<std::uint64_t> seeds;
        if (!seed.is_none()) {
            if (PyIndex_Check(seed.ptr()) && !PyBool_Check(seed.ptr())) {
                // One seed: episode i gets seed + i, as vector environments seed them.
                const std::uint64_t first = seedOf(seed);
                if (first > std::numeric_limits<std::uint64_t>::max() - (n - 1))
                    throw py::value_error("seed must be at most 2**64-" + std::to_string(n) +
                                          ", so that the last episode's seed + " +
                                          std::to_string(n - 1) + " is at most 2**64-1");
                for (std::size_t i = 0; i < n; ++i) seeds.push_back(first + i);
            } else if (PySequence_Check(seed.ptr()) && !PyUnicode_Check(seed.ptr())) {
                const py::sequence list = py::reinterpret_borrow<py::sequence>(seed);
                if (list.size() != n)
                    throw py::value_error("seed takes one int or " + std::to_string(n) +
                                          " of them, not " + std::to_string(list.size()));
                for (const py::handle item : list) seeds.push_back(seedOf(item));
            } else {
                throw py::type_error("seed must be None, an int or a sequence of ints, not " +
                                     typeName(seed));
            }
        }
        const Lock lock(busy_);
        // Until this reset is through, the batch is not one to step: a refused start or Ctrl-C
        // leaves some episodes new and some old.
        ready_ = false;
        py::array_t<float> observations({py::ssize_t(n), py::ssize_t(OBSERVATION_SIZE)});
        float* const out = observations.mutable_data();
        for (std::size_t first = 0; first < n; first += RESETS_BETWEEN_SIGNAL_CHECKS) {
            const std::size_t end = std::min(n, first + RESETS_BETWEEN_SIGNAL_CHECKS);
            std::string problem;
            {
                const py::gil_scoped_release release;
                problem = batch_.reset(first, end, seeds.empty() ? nullptr : seeds.data(), out);
            }
            if (!problem.empty()) throw py::value_error("start refused: " + problem);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        ready_ = true;
        return observations;
    }

    py::tuple step(py::handle actions) {
        const std::size_t n = batch_.size();
        const std::vector<std::int64_t> chosen = actionsOf(actions, n);
        const Lock lock(busy_);
        if (!ready_) throw std::runtime_error("reset() must come before step()");
        if (batch_.inFlight() > 0)
            throw std::runtime_error("step() steps every environment: recv() the " +
                                     std::to_string(batch_.inFlight()) + " sent first, or reset()");
        Outputs outputs(n);
        std::string problem;
        {
            const py::gil_scoped_release release;
            problem = batch_.step(chosen.data(), outputs.pointers);
        }
        if (!problem.empty()) throw std::runtime_error(problem);
        return outputs.tuple();
    }

    void send(py::handle actions, py::handle envIds) {
        const std::size_t n = batch_.size();
        std::vector<std::size_t> ids;
        if (envIds.is_none()) {
            ids.resize(n);
            for (std::size_t i = 0; i < n; ++i) ids[i] = i;
        } else {
            ids = idsOf(envIds);
        }
        const std::vector<std::int64_t> chosen = actionsOf(actions, ids.size());
        const Lock lock(busy_);
        if (!ready_) throw std::runtime_error("reset() must come before send()");
        for (const std::size_t i : ids)
            if (batch_.inFlight(i))
                throw py::value_error("environment " + std::to_string(i) +
                                      " was sent and not yet received");
        batch_.send(ids.data(), chosen.data(), ids.size());
    }

    py::tuple recv() {
        const Lock lock(busy_);
        if (batch_.inFlight() < batchSize_)
            throw py::value_error("recv() returns batch_size = " + std::to_string(batchSize_) +
                                  " environments, but " + std::to_string(batch_.inFlight()) +
                                  " are sent and not yet received: send() them first");
        Outputs outputs(batchSize_);
        py::array_t<std::int64_t> ids(batchSize_);
        std::vector<std::size_t> received(batchSize_);
        std::string problem;
        {
            const py::gil_scoped_release release;
            problem = batch_.receive(batchSize_, received.data(), outputs.pointers);
        }
        if (!problem.empty()) throw std::runtime_error(problem);
        std::copy(received.begin(), received.end(), ids.mutable_data());
        return py::make_tuple(ids) + outputs.tuple();
    }

    std::size_t size() const { return batch_.size(); }
    std::size_t batchSize() const { return batchSize_; }
    long long limit() { return batch_.episode(0).options().steps; }
    std::size_t threads() const { return batch_.threads(); }
    py::tuple start(py::handle index) {
        const Lock lock(busy_);
        return startTuple(episode(index).start());
    }
    py::array_t<std::uint8_t> render(py::handle index) {
        const Lock lock(busy_);
        return overlayArray(episode(index));
    }

  private:
    // The arrays a step returns, for `count` environments.
    struct Outputs {
        explicit Outputs(std::size_t count)
            : observations({py::ssize_t(count), py::ssize_t(OBSERVATION_SIZE)}),
              rewards(count),
              coverage(count),
              terminated(count),
              truncated(count),
              collided(count),
              pointers{observations.mutable_data(), rewards.mutable_data(),
                       terminated.mutable_data(),   truncated.mutable_data(),
                       collided.mutable_data(),     coverage.mutable_data()} {}
        py::tuple tuple() const {
            return py::make_tuple(observations, rewards, terminated, truncated, collided, coverage);
        }
        py::array_t<float> observations;
        py::array_t<double> rewards, coverage;
        py::array_t<bool> terminated, truncated, collided;
        BatchOutputs pointers;
    };

    // One step or reset at a time: a second thread's call is refused, not run over the first.
    class Lock {
      public:
        explicit Lock(std::mutex& mutex) : mutex_(mutex) {
            if (!mutex_.try_lock())
                throw std::runtime_error("this VectorEnv is being stepped in another thread");
        }
        ~Lock() { mutex_.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        std::mutex& mutex_;
    };

    // Episodes reset between two looks for a pending signal (Ctrl-C): a few milliseconds of
    // work on each thread.
    static constexpr std::size_t RESETS_BETWEEN_SIGNAL_CHECKS = 64;

    Batch(std::size_t n, const std::shared_ptr<const SensorImage>& map,
          const EpisodeOptions& options, std::size_t threads)
        : batch_((refuseBeyondMemory(n, *map), n), map, options, threads) {}

    // n episodes that could not all be held once reset are refused before any is made.
    static void refuseBeyondMemory(std::size_t n, const SensorImage& map) {
        const double need = double(n) * double(episodeBytes(map));
        const std::uint64_t limit = memoryLimit();
        if (need <= double(limit)) return;
        const auto gigabytes = [](double bytes) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
            return std::string(text);
        };
        PyErr_SetString(
            PyExc_MemoryError,
            (std::to_string(n) + " episodes of this " + std::to_string(map.width) + " x " +
             std::to_string(map.height) + " map need about " + gigabytes(need) + " once reset (" +
             std::to_string(episodeBytes(map) / 1000) + " kB each), more than the " +
             gigabytes(double(limit)) + " of memory this process may have")
                .c_str());
        throw py::error_already_set();
    }

    ExploreEpisode& episode(py::handle index) {
        const std::size_t i = countOf(index, "index", 0);
        if (i >= batch_.size()) throw py::index_error("no episode " + std::to_string(i));
        if (!batch_.episode(i).begun()) throw std::runtime_error("reset() must come first");
        return batch_.episode(i);
    }

    static std::size_t countOf(py::handle value, const char* name, long long least = 1) {
        if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
            throw py::type_error(std::string(name) + " must be an int, not " + typeName(value));
        const long long count = PyLong_AsLongLong(value.ptr());
        if (PyErr_Occurred()) PyErr_Clear();
        // More episodes than this would not fit in memory with any map.
        if (count < least || count > (1 << 20))
            throw py::value_error(std::string(name) + " must be from " + std::to_string(least) +
                                  " to 1048576, not " + py::repr(value).cast<std::string>());
        return std::size_t(count);
    }

    static std::shared_ptr<const SensorImage> sharedMap(py::handle map, py::handle occupancy) {
        return loadMapOrRaise(map, flagOf(occupancy, "occupancy"));
    }

    // Environment ids: distinct ints from 0 to n-1, in a sequence or a 1-d array.
    std::vector<std::size_t> idsOf(py::handle envIds) const {
        const std::size_t n = batch_.size();
        const py::array array = py::array::ensure(envIds);
        if (!array || PyUnicode_Check(envIds.ptr())) {
            PyErr_Clear();
            throw py::type_error("env_ids must be an array of ints, not " + typeName(envIds));
        }
        const char kind = array.dtype().kind();
        if (array.ndim() != 1 || (kind != 'i' && kind != 'u' && array.shape(0) > 0))
            throw py::type_error("env_ids must be a 1-d array of ints, not " +
                                 py::str(array.dtype()).cast<std::string>() + " of shape " +
                                 py::str(py::getattr(array, "shape")).cast<std::string>());
        if (array.shape(0) == 0) throw py::value_error("env_ids must name an environment");
        const py::array_t<std::int64_t, py::array::forcecast> values(array);
        std::vector<std::size_t> ids;
        std::vector<char> named(n, 0);
        for (py::ssize_t k = 0; k < values.shape(0); ++k) {
            const std::int64_t id = values.data()[k];
            if (id < 0 || std::size_t(id) >= n)
                throw py::value_error("env_ids must be from 0 to " + std::to_string(n - 1) +
                                      ": env_ids[" + std::to_string(k) + "] is " +
                                      py::repr(array[py::int_(k)]).cast<std::string>());
            if (named[std::size_t(id)])
                throw py::value_error("env_ids names environment " + std::to_string(id) + " twice");
            named[std::size_t(id)] = 1;
            ids.push_back(std::size_t(id));
        }
        return ids;
    }

    static std::vector<std::int64_t> actionsOf(py::handle actions, std::size_t n) {
        const py::array array = py::array::ensure(actions);
        if (!array) {
            PyErr_Clear();
            throw py::type_error("actions must be an array of ints, not " + typeName(actions));
        }
        const char kind = array.dtype().kind();
        if (kind != 'i' && kind != 'u')
            throw py::type_error("actions must be ints (0 to 8), not " +
                                 py::str(array.dtype()).cast<std::string>());
        if (array.ndim() != 1 || std::size_t(array.shape(0)) != n)
            throw py::value_error("actions must have the shape (" + std::to_string(n) + ",), not " +
                                  py::str(py::getattr(array, "shape")).cast<std::string>());
        // Unsigned actions are read as such: 2**63 is no negative number.
        const auto chosenOf = [&](auto values) {
            std::vector<std::int64_t> chosen(n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto value = values.data()[i];
                bool negative = false;
                if constexpr (std::is_signed_v<decltype(value)>) negative = value < 0;
                if (negative || value >= decltype(value)(ACTION_COUNT))
                    throw py::value_error("actions must be from 0 to 8: actions[" +
                                          std::to_string(i) + "] is " + std::to_string(value));
                chosen[i] = std::int64_t(value);
            }
            return chosen;
        };
        if (kind == 'u') return chosenOf(py::array_t<std::uint64_t, py::array::forcecast>(array));
        return chosenOf(py::array_t<std::int64_t, py::array::forcecast>(array));
    }

    EpisodeBatch batch_;
    std::size_t batchSize_;  // what recv returns
    std::mutex busy_;
    bool ready_ = false;  // reset has gone through, to the last episode
};

}  // namespace

void bindEpisodes(py::module_& module) {
    module.attr("OBSERVATION_SIZE") = OBSERVATION_SIZE;
    module.attr("ACTION_COUNT") = ACTION_COUNT;
    module.attr("DEFAULT_SECONDS") = DEFAULT_RUN_SECONDS;
    module.def(
        "keys_of_action", [](py::handle action) { return keysOfAction(actionOf(action)).word(); },
        "The drive keys action a holds, in the drive files' words (\"-\" for none).");

    py::class_<Episode>(module, "_Episode")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle,
                      const py::tuple&>(),
             py::arg("map"), py::arg("seconds"), py::arg("occupancy"), py::arg("start"),
             py::arg("collision_penalty"), py::arg("realism"))
        .def("reset", &Episode::reset, py::arg("seed"))
        .def("step", &Episode::step, py::arg("action"))
        .def_property_readonly("coverage", [](const Episode& e) { return e.episode().coverage(); })
        .def_property_readonly("steps", [](const Episode& e) { return e.episode().steps(); })
        .def_property_readonly("start",
                               [](const Episode& e) { return startTuple(e.episode().start()); })
        .def_property_readonly("limit", &Episode::limit)
        .def_property_readonly("collision_penalty", &Episode::penalty)
        .def("render", [](const Episode& e) { return overlayArray(e.episode()); })
        .def_property_readonly(
            "world", [](const Episode& e) { return worldView(e.episode().sharedWorld()); });

    py::class_<Batch>(module, "_EpisodeBatch")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      const py::tuple&, py::handle, py::handle>(),
             py::arg("n"), py::arg("map"), py::arg("seconds"), py::arg("occupancy"),
             py::arg("start"), py::arg("collision_penalty"), py::arg("realism"), py::arg("threads"),
             py::arg("batch_size"))
        .def("reset", &Batch::reset, py::arg("seed"))
        .def("step", &Batch::step, py::arg("actions"))
        .def("send", &Batch::send, py::arg("actions"), py::arg("env_ids"))
        .def("recv", &Batch::recv)
        .def_property_readonly("size", &Batch::size)
        .def_property_readonly("batch_size", &Batch::batchSize)
        .def_property_readonly("threads", &Batch::threads)
        .def_property_readonly("limit", &Batch::limit)
        .def("start", &Batch::start, py::arg("index"))
        .def("render", &Batch::render, py::arg("index"));
}
