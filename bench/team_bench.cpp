// A team's step against its robots stepped alone: N robots in one world (one grid, the robots
// layer stamped once a step) beside N worlds of one robot each at the same starts with the same
// keys. Each reports robot-steps a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_registry.h"
#include "world/robot_world.h"
#include "world/start_pose.h"

namespace {

// The keys robot k holds at step n: ahead mostly, a turn now and then, changing every 50 steps.
DriveKeys wander(int k, long long n) {
    static const unsigned CHOICES[] = {5, 5, 5, 9, 6};  // uo uo uo ul jo
    std::uint64_t state = std::uint64_t(n / 50) * 1000 + std::uint64_t(k);
    return DriveKeys(CHOICES[nextRandom(state) % 5]);
}

// A team of `robots` on `path`, drawn apart from seed 1.
RobotWorld team(const std::string& path, int robots, std::vector<StartPose>& starts) {
    RobotWorld world{SensorImage(path.c_str())};
    world.setRobotCount(robots);
    std::uint64_t state = 1;
    starts.clear();
    for (int k = 0; k < robots; ++k) {
        StartPose pose;
        drawStart(world, state, pose, [&](const StartPose& candidate) {
            for (const StartPose& other : starts)
                if (startsTouch(world, candidate, other)) return false;
            return true;
        });
        starts.push_back(pose);
        placeRobot(world.robot(k), pose);
    }
    return world;
}

void setRate(benchmark::State& state, int robots) {
    state.counters["robot_steps"] =
        benchmark::Counter(double(robots), benchmark::Counter::kIsIterationInvariantRate);
}

void teamBenchmark(benchmark::State& state, const std::string& path, int robots) {
    std::vector<StartPose> starts;
    RobotWorld world = team(path, robots, starts);
    const std::size_t count = std::size_t(robots);
    std::vector<DriveKeys> keys(count);
    std::vector<Contact> contacts(count);
    long long n = 0;
    for (auto _ : state) {
        for (int k = 0; k < robots; ++k) keys[std::size_t(k)] = wander(k, n);
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data());
        ++n;
    }
    setRate(state, robots);
}

void aloneBenchmark(benchmark::State& state, const std::string& path, int robots) {
    std::vector<StartPose> starts;
    team(path, robots, starts);
    std::vector<RobotWorld> worlds;
    for (const StartPose& pose : starts) {
        worlds.emplace_back(SensorImage(path.c_str()));
        placeRobot(worlds.back(), pose);
    }
    long long n = 0;
    for (auto _ : state) {
        for (int k = 0; k < robots; ++k) worlds[std::size_t(k)].advance(STEP_SECONDS, wander(k, n));
        ++n;
    }
    setRate(state, robots);
}

}  // namespace

void registerTeamBenchmarks(const std::string& bundledMap) {
    if (bundledMap.empty()) return;
    for (const int robots : {1, 3, 10, 100}) {
        benchmark::RegisterBenchmark(("team/bundled/" + std::to_string(robots)).c_str(),
                                     teamBenchmark, bundledMap, robots)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("alone/bundled/" + std::to_string(robots)).c_str(),
                                     aloneBenchmark, bundledMap, robots)
            ->Unit(benchmark::kMicrosecond);
    }
}
