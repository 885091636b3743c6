#pragma once

#include <cstdint>
#include <vector>

#include "python/team_episode.h"

// What a step of a batch of teams leaves for each team, in arrays of as many teams as it reports
// on: robots a team for observations (x OBSERVATION_SIZE), rewards, terminated, truncated,
// coverage, collided and collidedRobot, one for teamCoverage and overlap.
struct TeamOutputs {
    float* observations;
    double* rewards;
    bool* terminated;
    bool* truncated;
    double* coverage;  // each robot's own
    bool* collided;
    bool* collidedRobot;
    double* teamCoverage;
    double* overlap;
};

// A team's exploration episode as EpisodeBatch steps it (episode_batch.h's ExploreTask says what
// each member is for).
struct TeamTask {
    using Episode = TeamEpisode;
    using Options = TeamOptions;
    struct Result {
        TeamStepResult end;
        std::vector<double> rewards;
        std::vector<Contact> contacts;
    };
    using Outputs = TeamOutputs;
    static std::size_t actions(const Options& options) { return std::size_t(options.robots); }
    static std::size_t floats(const Options& options) {
        return std::size_t(options.robots) * OBSERVATION_SIZE;
    }
    static void prepare(const Options& options, Result& result) {
        result.rewards.resize(std::size_t(options.robots));
        result.contacts.resize(std::size_t(options.robots));
    }
    static void clear(Result& result) {
        result.end = TeamStepResult();
        std::fill(result.rewards.begin(), result.rewards.end(), 0.0);
        std::fill(result.contacts.begin(), result.contacts.end(), Contact());
    }
    static void step(Episode& episode, const std::int64_t* actions, Result& result) {
        result.end = episode.step(actions, result.rewards.data(), result.contacts.data());
    }
    static bool ends(const Result& result) { return result.end.terminated || result.end.truncated; }
    static void report(const Episode& episode, const Result& result, std::size_t k,
                       const Outputs& out) {
        const std::size_t robots = result.rewards.size();
        for (std::size_t r = 0; r < robots; ++r) {
            const std::size_t at = k * robots + r;
            out.rewards[at] = result.rewards[r];
            out.terminated[at] = result.end.terminated;
            out.truncated[at] = result.end.truncated;
            out.coverage[at] = episode.begun() ? episode.coverageOf(int(r)) : 0.0;
            out.collided[at] = result.contacts[r].any();
            out.collidedRobot[at] = result.contacts[r].robot;
        }
        out.teamCoverage[k] = episode.begun() ? episode.coverage() : 0.0;
        out.overlap[k] = episode.begun() ? episode.overlap() : 0.0;
    }
};
