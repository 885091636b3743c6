/*
 * Exposes the exploration task to Python in two forms: one class that steps a single episode, and
 * one that steps many through the batch templates. Python arguments arrive as untyped handles, and
 * the same helpers turn them into a map and EpisodeOptions for both, so both read the shared
 * settings alike. A single episode has to be reset before it is stepped or looked at. Its
 * observations leave as new NumPy arrays, while a batch step writes through plain pointers into
 * arrays allocated beforehand.
 */
#include <mutex>
#include <stdexcept>

#include "python/batch_binding.h"
#include "python/bindings.h"
#include "python/episode_arguments.h"
#include "python/episode_batch.h"
#include "python/realism_choice.h"
#include "python/start_choice.h"
#include "session/run_choices.h"
#include "session/usable_processors.h"

namespace py = pybind11;

namespace {

// Each call allocates a new array and observe() fills it in place, so an observation Python kept
// from an earlier step is not overwritten by a later one.
py::array_t<float> observationArray(const ExploreEpisode& episode) {
    py::array_t<float> observation(OBSERVATION_SIZE);
    episode.observe(observation.mutable_data());
    return observation;
}

py::array_t<std::uint8_t> overlayArray(const ExploreEpisode& episode) {
    // The leading :: reaches the global function of three arguments. Without it the name lookup
    // would stop at the one-argument function of this namespace and the call would not compile.
    return ::overlayArray(episode.world().width, episode.world().height, episode.overlay());
}

// The options every exploration episode takes, as ExploreEnv and VectorEnv pass them on.
EpisodeOptions optionsOf(py::handle seconds, py::handle start, py::handle collisionPenalty,
                         const py::tuple& realism) {
    EpisodeOptions options;
    options.steps = episodeStepsOf(seconds);
    options.collisionPenalty = collisionPenaltyOf(collisionPenalty);
    options.start = startChoiceOf(start);
    // The tuple is read by position: range noise, odometry noise, slip, walls. The Python side
    // must pack it in that order.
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
        // The action is converted before the check for a reset, so an action that actionOf refuses
        // is reported first, even on an episode not yet begun.
        const int chosen = actionOf(action);
        // The world pointer is null until a reset succeeds and ExploreEpisode::step() dereferences
        // it without looking, so this check must stay ahead of the call. pybind11 turns the
        // exception into a RuntimeError.
        if (!episode_.begun()) throw std::runtime_error("reset() must come before step()");
        const StepResult result = episode_.step(chosen);
        return py::make_tuple(observationArray(episode_), result.reward, result.terminated,
                              result.truncated, result.collided);
    }

    // The way to the episode for the properties that need a world, coverage or start: it throws
    // until a reset has succeeded. limit() and penalty() go round it because they read only the
    // options, set at construction.
    const ExploreEpisode& episode() const {
        if (!episode_.begun()) throw std::runtime_error("reset() must come first");
        return episode_;
    }
    long long limit() const { return episode_.options().steps; }
    double penalty() const { return episode_.options().collisionPenalty; }

  private:
    ExploreEpisode episode_;
};

// The arrays a step of VectorEnv returns, for `count` environments.
struct ExploreArrays {
    // The pointers are filled by position and must follow the field order of BatchOutputs, in
    // which coverage comes last although its array is declared beside rewards. The arrays own the
    // memory, so the pointers hold only as long as the arrays do.
    ExploreArrays(std::size_t count, const EpisodeBatch<ExploreTask>&)
        : observations({py::ssize_t(count), py::ssize_t(OBSERVATION_SIZE)}),
          rewards(count),
          coverage(count),
          terminated(count),
          truncated(count),
          collided(count),
          pointers{observations.mutable_data(), rewards.mutable_data(),  terminated.mutable_data(),
                   truncated.mutable_data(),    collided.mutable_data(), coverage.mutable_data()} {}
    // One value for each environment, hence a single dimension; the batch is not consulted.
    static std::vector<std::size_t> shapeOf(std::size_t count, const EpisodeBatch<ExploreTask>&) {
        return {count};
    }
    py::tuple tuple() const {
        return py::make_tuple(observations, rewards, terminated, truncated, collided, coverage);
    }
    py::array_t<float> observations;
    py::array_t<double> rewards, coverage;
    py::array_t<bool> terminated, truncated, collided;
    // Must stay declared after the arrays: members are initialised in order of declaration, and
    // these addresses are taken from arrays that already have to exist.
    BatchOutputs pointers;
};

using Batch = BatchBinding<ExploreTask, ExploreArrays>;

std::unique_ptr<Batch> makeBatch(py::handle n, py::handle map, py::handle seconds,
                                 py::handle occupancy, py::handle start,
                                 py::handle collisionPenalty, const py::tuple& realism,
                                 py::handle threads, py::handle batchSize) {
    const std::size_t count = countOf(n, "n");
    std::shared_ptr<const SensorImage> loaded = loadMapOrRaise(map, flagOf(occupancy, "occupancy"));
    const EpisodeOptions options = optionsOf(seconds, start, collisionPenalty, realism);
    // Worked out while `loaded` still holds the map, since the next statement gives the pointer
    // away to the batch.
    const std::size_t bytes = episodeBytes(*loaded);
    // None for threads asks for as many as usableProcessors() reports, while a given value goes
    // through countOf. batchSize is passed on unread.
    return std::make_unique<Batch>(
        count, std::move(loaded), options,
        threads.is_none() ? usableProcessors() : countOf(threads, "threads"), batchSize, bytes);
}

}  // namespace

void bindEpisodes(py::module_& module) {
    module.attr("OBSERVATION_SIZE") = OBSERVATION_SIZE;
    module.attr("ACTION_COUNT") = ACTION_COUNT;
    module.attr("DEFAULT_SECONDS") = DEFAULT_RUN_SECONDS;
    module.def(
        "keys_of_action", [](py::handle action) { return keysOfAction(actionOf(action)).word(); },
        "The drive keys action a holds, in the drive files' words (\"-\" for none).");

    // The constructor takes handles so that pybind11 lets any object through and the helpers word
    // the refusals; only realism has to be a tuple already for the call to match.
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

    py::class_<Batch> batch(module, "_EpisodeBatch");
    batch
        .def(py::init(&makeBatch), py::arg("n"), py::arg("map"), py::arg("seconds"),
             py::arg("occupancy"), py::arg("start"), py::arg("collision_penalty"),
             py::arg("realism"), py::arg("threads"), py::arg("batch_size"))
        .def(
            "start",
            [](Batch& b, py::handle index) {
                // The callback builds its Python result while withEpisode runs, so no reference to
                // the episode is carried out of it.
                return b.withEpisode(index,
                                     [](const ExploreEpisode& e) { return startTuple(e.start()); });
            },
            py::arg("index"))
        .def(
            "render",
            [](Batch& b, py::handle index) {
                return b.withEpisode(index,
                                     [](const ExploreEpisode& e) { return overlayArray(e); });
            },
            py::arg("index"));
    defineBatch<Batch>(batch);
}
