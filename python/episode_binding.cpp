#include <mutex>
#include <stdexcept>

#include "python/bindings.h"
#include "python/episode_arguments.h"
#include "python/episode_batch.h"
#include "python/realism_choice.h"
#include "python/start_choice.h"
#include "session/run_choices.h"
#include "session/usable_processors.h"

namespace py = pybind11;

namespace {

py::array_t<float> observationArray(const ExploreEpisode& episode) {
    py::array_t<float> observation(OBSERVATION_SIZE);
    episode.observe(observation.mutable_data());
    return observation;
}

py::array_t<std::uint8_t> overlayArray(const ExploreEpisode& episode) {
    return ::overlayArray(episode.world().width, episode.world().height, episode.overlay());
}

// The options every exploration episode takes, as ExploreEnv and VectorEnv pass them on.
EpisodeOptions optionsOf(py::handle seconds, py::handle start, py::handle collisionPenalty,
                         const py::tuple& realism) {
    EpisodeOptions options;
    options.steps = episodeStepsOf(seconds);
    options.collisionPenalty = collisionPenaltyOf(collisionPenalty);
    options.start = startChoiceOf(start);
    options.realism = realismOf(realism[0], realism[1], realism[2], realism[3]);
    return options;
}

// One exploration episode at a time, for ExploreEnv.
class Episode {
  public:
    Episode(py::handle map, py::handle seconds, py::handle occupancy, py::handle start,
            py::handle collisionPenalty, const py::tuple& realism)
        : episode_(loadMapOrRaise(map, flagOf(occupancy, "occupancy")),
                   optionsOf(seconds, start, collisionPenalty, realism)) {}

    py::array_t<float> reset(py::handle seed) {
        resetOrRaise(episode_, seed);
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
        const std::vector<std::uint64_t> seeds = batchSeedsOf(seed, n);
        const BatchLock lock(busy_);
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
        const BatchLock lock(busy_);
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
            ids = idsOf(envIds, n);
        }
        const std::vector<std::int64_t> chosen = actionsOf(actions, ids.size());
        const BatchLock lock(busy_);
        if (!ready_) throw std::runtime_error("reset() must come before send()");
        for (const std::size_t i : ids)
            if (batch_.inFlight(i))
                throw py::value_error("environment " + std::to_string(i) +
                                      " was sent and not yet received");
        batch_.send(ids.data(), chosen.data(), ids.size());
    }

    py::tuple recv() {
        const BatchLock lock(busy_);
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
        const BatchLock lock(busy_);
        return startTuple(episode(index).start());
    }
    py::array_t<std::uint8_t> render(py::handle index) {
        const BatchLock lock(busy_);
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

    // Episodes reset between two looks for a pending signal (Ctrl-C): a few milliseconds of
    // work on each thread.
    static constexpr std::size_t RESETS_BETWEEN_SIGNAL_CHECKS = 64;

    Batch(std::size_t n, const std::shared_ptr<const SensorImage>& map,
          const EpisodeOptions& options, std::size_t threads)
        : batch_((refuseBeyondMemory(n, episodeBytes(*map), *map), n), map, options, threads) {}

    ExploreEpisode& episode(py::handle index) {
        const std::size_t i = countOf(index, "index", 0);
        if (i >= batch_.size()) throw py::index_error("no episode " + std::to_string(i));
        if (!batch_.episode(i).begun()) throw std::runtime_error("reset() must come first");
        return batch_.episode(i);
    }

    static std::shared_ptr<const SensorImage> sharedMap(py::handle map, py::handle occupancy) {
        return loadMapOrRaise(map, flagOf(occupancy, "occupancy"));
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
