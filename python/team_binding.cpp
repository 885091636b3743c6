#include <stdexcept>

#include "python/batch_binding.h"
#include "python/bindings.h"
#include "python/episode_arguments.h"
#include "python/map_source.h"
#include "python/realism_choice.h"
#include "python/start_choice.h"
#include "python/team_batch.h"
#include "python/team_episode.h"
#include "session/usable_processors.h"

namespace py = pybind11;

namespace {

// The agents' names, robot k + 1 "robot_k", as the multi-agent API names its agents.
std::vector<std::string> agentNames(int robots) {
    std::vector<std::string> names;
    for (int k = 0; k < robots; ++k) names.push_back("robot_" + std::to_string(k));
    return names;
}

std::vector<std::string> actionNames(const std::vector<std::string>& agents) {
    std::vector<std::string> names;
    for (const std::string& agent : agents) names.push_back("the action of '" + agent + "'");
    return names;
}

py::list agentList(int robots) {
    py::list agents;
    for (const std::string& name : agentNames(robots)) agents.append(py::str(name));
    return agents;
}

// realism: (range_noise, odometry_noise, slip, walls), as ExploreEnv passes them on.
TeamOptions teamOptionsOf(py::handle robots, py::handle seconds, py::handle start,
                          py::handle starts, py::handle collisionPenalty, py::handle sharedReward,
                          const py::tuple& realism) {
    TeamOptions options;
    options.robots = robotsOf(robots);
    options.steps = episodeStepsOf(seconds);
    options.collisionPenalty = collisionPenaltyOf(collisionPenalty);
    options.starts = teamStartChoicesOf(start, starts, options.robots);
    options.sharedReward = flagOf(sharedReward, "shared_reward");
    options.realism = realismOf(realism[0], realism[1], realism[2], realism[3]);
    return options;
}

py::list startsList(const TeamEpisode& episode) {
    py::list starts;
    for (const StartPose& pose : episode.starts()) starts.append(startTuple(pose));
    return starts;
}

py::array_t<std::uint8_t> overlayOf(const TeamEpisode& episode) {
    return overlayArray(episode.world().width, episode.world().height, episode.overlay());
}

// A new dict, or the error the interpreter has set.
py::dict newDict() {
    return py::reinterpret_steal<py::dict>(PyDict_New());
}

void setItem(const py::dict& dict, py::handle key, py::handle value) {
    if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

void refuseTeam(const SensorImage& map, int robots) {
    const std::string problem = teamProblem(map, robots);
    if (!problem.empty()) throw py::value_error(problem);
}

// One team's exploration episode at a time, for TeamExploreEnv: dicts keyed by agent in and out.
class Team {
  public:
    Team(py::handle map, py::handle robots, py::handle seconds, py::handle occupancy,
         py::handle start, py::handle starts, py::handle collisionPenalty, py::handle sharedReward,
         const py::tuple& realism)
        : episode_(loadMapOrRaise(map, flagOf(occupancy, "occupancy")),
                   teamOptionsOf(robots, seconds, start, starts, collisionPenalty, sharedReward,
                                 realism)),
          names_(agentNames(episode_.robots())),
          whose_(actionNames(names_)),
          agents_(agentList(episode_.robots())),
          count_(std::size_t(episode_.robots())),
          actions_(count_),
          rewards_(count_),
          contacts_(count_) {
        for (const char* key :
             {"coverage", "team_coverage", "overlap", "collided", "collided_robot", "steps"})
            infoKeys_.append(py::str(key));
        refuseTeam(episode_.map(), episode_.robots());
    }

    py::tuple reset(py::handle seed) {
        resetOrRaise(episode_, seed);
        ended_ = false;
        std::fill(contacts_.begin(), contacts_.end(), Contact{});
        return py::make_tuple(observations(), infos());
    }

    py::tuple step(py::handle actions) {
        readActions(actions);
        if (!episode_.begun()) throw std::runtime_error("reset() must come before step()");
        if (ended_)
            throw std::runtime_error(
                "the episode has ended (every agent terminated or "
                "truncated): reset() must come before step()");
        const TeamStepResult result =
            episode_.step(actions_.data(), rewards_.data(), contacts_.data());
        ended_ = result.terminated || result.truncated;
        const py::dict rewards = newDict(), terminations = newDict(), truncations = newDict();
        const py::bool_ terminated(result.terminated), truncated(result.truncated);
        for (std::size_t k = 0; k < count_; ++k) {
            const py::handle agent = agents_[k];
            setItem(rewards, agent, py::float_(rewards_[k]));
            setItem(terminations, agent, terminated);
            setItem(truncations, agent, truncated);
        }
        return py::make_tuple(observations(), rewards, terminations, truncations, infos());
    }

    const TeamEpisode& episode() const {
        if (!episode_.begun()) throw std::runtime_error("reset() must come first");
        return episode_;
    }
    const py::list& agents() const { return agents_; }
    const SensorImage& map() const { return episode_.map(); }
    bool ended() const { return ended_; }

  private:
    // actions: a dict of one action for each agent, and of no other key.
    void readActions(py::handle actions) {
        if (!PyDict_Check(actions.ptr()))
            throw py::type_error("actions must be a dict of an action for each agent, not " +
                                 typeName(actions));
        for (std::size_t k = 0; k < count_; ++k) {
            PyObject* const action = PyDict_GetItemWithError(actions.ptr(), agents_[k].ptr());
            if (!action) {
                if (PyErr_Occurred()) throw py::error_already_set();
                throw py::value_error("actions has no action for agent '" + names_[k] + "'");
            }
            actions_[k] = actionOf(action, whose_[k]);
        }
        if (std::size_t(PyDict_Size(actions.ptr())) == count_) return;
        for (const auto item : py::reinterpret_borrow<py::dict>(actions))
            if (!agents_.contains(item.first))
                throw py::value_error("actions names " + py::repr(item.first).cast<std::string>() +
                                      ", no agent of this environment (robot_0 to robot_" +
                                      std::to_string(count_ - 1) + ")");
    }

    py::dict observations() const {
        py::array_t<float> all({py::ssize_t(count_), py::ssize_t(OBSERVATION_SIZE)});
        episode_.observe(all.mutable_data());
        const py::dict out = newDict();
        for (std::size_t k = 0; k < count_; ++k)
            setItem(out, agents_[k], py::object(all[py::int_(k)]));
        return out;
    }

    py::dict infos() const {
        const py::float_ team(episode_.coverage()), overlap(episode_.overlap());
        const py::int_ steps(episode_.steps());
        const py::dict out = newDict();
        for (std::size_t k = 0; k < count_; ++k) {
            const py::object values[] = {py::float_(episode_.coverageOf(int(k))),
                                         team,
                                         overlap,
                                         py::bool_(contacts_[k].any()),
                                         py::bool_(contacts_[k].robot),
                                         steps};
            const py::dict info = newDict();
            for (std::size_t v = 0; v < std::size(values); ++v)
                setItem(info, infoKeys_[v], values[v]);
            setItem(out, agents_[k], info);
        }
        return out;
    }

    TeamEpisode episode_;
    std::vector<std::string> names_;
    std::vector<std::string> whose_;  // "the action of 'robot_k'", for the messages
    py::list agents_;                 // the names as str, robot 1's first
    std::size_t count_;
    py::list infoKeys_;  // what each agent's info holds
    std::vector<std::int64_t> actions_;
    std::vector<double> rewards_;
    std::vector<Contact> contacts_;  // what each robot met in the last step
    bool ended_ = false;
};

// The arrays a step of TeamVectorEnv returns, for `count` teams.
struct TeamArrays {
    TeamArrays(std::size_t count, const EpisodeBatch<TeamTask>& batch)
        : observations(
              {py::ssize_t(count), py::ssize_t(batch.actions()), py::ssize_t(OBSERVATION_SIZE)}),
          rewards(perRobot(count, batch)),
          coverage(perRobot(count, batch)),
          teamCoverage(count),
          overlap(count),
          terminated(perRobot(count, batch)),
          truncated(perRobot(count, batch)),
          collided(perRobot(count, batch)),
          collidedRobot(perRobot(count, batch)),
          pointers{
              observations.mutable_data(),  rewards.mutable_data(),      terminated.mutable_data(),
              truncated.mutable_data(),     coverage.mutable_data(),     collided.mutable_data(),
              collidedRobot.mutable_data(), teamCoverage.mutable_data(), overlap.mutable_data()} {}
    static std::vector<std::size_t> shapeOf(std::size_t count,
                                            const EpisodeBatch<TeamTask>& batch) {
        return {count, batch.actions()};
    }
    static std::vector<py::ssize_t> perRobot(std::size_t count,
                                             const EpisodeBatch<TeamTask>& batch) {
        return {py::ssize_t(count), py::ssize_t(batch.actions())};
    }
    py::tuple tuple() const {
        return py::make_tuple(observations, rewards, terminated, truncated, coverage, collided,
                              collidedRobot, teamCoverage, overlap);
    }
    py::array_t<float> observations;
    py::array_t<double> rewards, coverage, teamCoverage, overlap;
    py::array_t<bool> terminated, truncated, collided, collidedRobot;
    TeamOutputs pointers;
};

using TeamBatch = BatchBinding<TeamTask, TeamArrays>;

std::unique_ptr<TeamBatch> makeTeamBatch(py::handle n, py::handle map, py::handle robots,
                                         py::handle seconds, py::handle occupancy, py::handle start,
                                         py::handle starts, py::handle collisionPenalty,
                                         py::handle sharedReward, const py::tuple& realism,
                                         py::handle threads, py::handle batchSize) {
    const std::size_t count = countOf(n, "n");
    std::shared_ptr<const SensorImage> loaded = loadMapOrRaise(map, flagOf(occupancy, "occupancy"));
    const TeamOptions options =
        teamOptionsOf(robots, seconds, start, starts, collisionPenalty, sharedReward, realism);
    refuseTeam(*loaded, options.robots);
    const std::size_t bytes = teamEpisodeBytes(*loaded, options.robots);
    return std::make_unique<TeamBatch>(
        count, loaded, options,
        threads.is_none() ? usableProcessors() : countOf(threads, "threads"), batchSize, bytes);
}

}  // namespace

void bindTeamEpisodes(py::module_& module) {
    py::class_<TeamBatch> batch(module, "_TeamBatch");
    batch
        .def(py::init(&makeTeamBatch), py::arg("n"), py::arg("map"), py::arg("robots"),
             py::arg("seconds"), py::arg("occupancy"), py::arg("start"), py::arg("starts"),
             py::arg("collision_penalty"), py::arg("shared_reward"), py::arg("realism"),
             py::arg("threads"), py::arg("batch_size"))
        .def_property_readonly("robots", [](TeamBatch& b) { return b.robots(); })
        .def_property_readonly("agents", [](TeamBatch& b) { return agentList(int(b.robots())); })
        .def(
            "starts",
            [](TeamBatch& b, py::handle index) {
                return b.withEpisode(index, [](const TeamEpisode& e) { return startsList(e); });
            },
            py::arg("index"))
        .def(
            "render",
            [](TeamBatch& b, py::handle index) {
                return b.withEpisode(index, [](const TeamEpisode& e) { return overlayOf(e); });
            },
            py::arg("index"));
    defineBatch<TeamBatch>(batch);

    py::class_<Team>(module, "_TeamEpisode")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      py::handle, py::handle, const py::tuple&>(),
             py::arg("map"), py::arg("robots"), py::arg("seconds"), py::arg("occupancy"),
             py::arg("start"), py::arg("starts"), py::arg("collision_penalty"),
             py::arg("shared_reward"), py::arg("realism"))
        .def("reset", &Team::reset, py::arg("seed"))
        .def("step", &Team::step, py::arg("actions"))
        .def_property_readonly("agents", [](const Team& t) { return py::list(t.agents()); })
        .def_property_readonly("ended", &Team::ended)
        .def_property_readonly("shape",
                               [](const Team& t) {
                                   const SensorImage& map = t.map();
                                   return py::make_tuple(map.height, map.width);
                               })
        .def_property_readonly("coverage", [](const Team& t) { return t.episode().coverage(); })
        .def_property_readonly("steps", [](const Team& t) { return t.episode().steps(); })
        .def_property_readonly("starts", [](const Team& t) { return startsList(t.episode()); })
        .def_property_readonly("limit", [](const Team& t) { return t.episode().options().steps; })
        .def_property_readonly("collision_penalty",
                               [](const Team& t) { return t.episode().options().collisionPenalty; })
        // Each robot's share counted over the whole map: what the step's counts are held to.
        .def("_plain_coverages",
             [](const Team& t) {
                 const TeamEpisode& e = t.episode();
                 py::list shares;
                 for (int k = 0; k < e.robots(); ++k) shares.append(e.plainCoverageOf(k));
                 return shares;
             })
        .def("render", [](const Team& t) { return overlayOf(t.episode()); })
        .def_property_readonly("world", [](const Team& t) {
            const TeamEpisode& e = t.episode();
            return worldView(e.sharedWorld(), e.robots() > 1 ? e.sharedRows() : nullptr);
        });
}
