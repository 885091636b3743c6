// A team's step against its robots stepped alone: N robots in one world (one grid, the robots
// layer stamped once a step) beside N worlds of one robot each at the same starts with the same
// keys, and the team sensed by several threads. Each reports robot-steps a second, and the ray
// samples a robot-step took with the time a sample took: robots of a team that meet and stop
// look out over other floor than the same robots alone, so the work a step does differs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_registry.h"
#include "bench/fan_samples.h"
#include "world/robot_world.h"
#include "world/start_pose.h"
#include "world/team_threads.h"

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

// Each case steps its robots through the same steps from the same starts, ROBOT_STEPS robot-steps
// in all, so that every case at a team's size does the same work.
constexpr int ROBOT_STEPS = 20000;

// The fans of one step in SAMPLED_STEPS are counted.
constexpr long long SAMPLED_STEPS = 16;

// Counts the samples of robot k + 1's last fan in `world`, every SAMPLED_STEPS steps.
struct SampleCount {
    long long samples = 0;
    long long fans = 0;
    void add(long long n, const Robot& robot) {
        if (n % SAMPLED_STEPS != 0) return;
        samples += fanSamples(robot.rayRanges.data());
        ++fans;
    }
};

void setCounters(benchmark::State& state, int robots, const SampleCount& count) {
    using benchmark::Counter;
    state.counters["robot_steps"] = Counter(double(robots), Counter::kIsIterationInvariantRate);
    const double perFan = count.fans > 0 ? double(count.samples) / double(count.fans) : 0.0;
    state.counters["samples"] = Counter(perFan);
    state.counters["per_sample"] =
        Counter(perFan * robots, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void teamBenchmark(benchmark::State& state, const std::string& path, int robots, int threads) {
    std::vector<StartPose> starts;
    RobotWorld world = team(path, robots, starts);
    TeamThreads team(threads);
    const std::size_t count = std::size_t(robots);
    std::vector<DriveKeys> keys(count);
    std::vector<Contact> contacts(count);
    SampleCount samples;
    long long n = 0;
    for (auto _ : state) {
        for (int k = 0; k < robots; ++k) keys[std::size_t(k)] = wander(k, n);
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data(), &team);
        for (int k = 0; k < robots; ++k) samples.add(n, world.robot(k));
        ++n;
    }
    setCounters(state, robots, samples);
}

void aloneBenchmark(benchmark::State& state, const std::string& path, int robots) {
    std::vector<StartPose> starts;
    team(path, robots, starts);
    std::vector<RobotWorld> worlds;
    for (const StartPose& pose : starts) {
        worlds.emplace_back(SensorImage(path.c_str()));
        placeRobot(worlds.back(), pose);
    }
    SampleCount samples;
    long long n = 0;
    for (auto _ : state) {
        for (int k = 0; k < robots; ++k) {
            worlds[std::size_t(k)].advance(STEP_SECONDS, wander(k, n));
            samples.add(n, worlds[std::size_t(k)]);
        }
        ++n;
    }
    setCounters(state, robots, samples);
}

}  // namespace

void registerTeamBenchmarks(const std::string& bundledMap) {
    if (bundledMap.empty()) return;
    for (const int robots : {1, 3, 10, 100}) {
        benchmark::RegisterBenchmark(("team/bundled/" + std::to_string(robots)).c_str(),
                                     teamBenchmark, bundledMap, robots, 1)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(ROBOT_STEPS / robots);
        benchmark::RegisterBenchmark(("alone/bundled/" + std::to_string(robots)).c_str(),
                                     aloneBenchmark, bundledMap, robots)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(ROBOT_STEPS / robots);
    }
    for (const int threads : {2, 4, 8})
        for (const int robots : {10, 100})
            benchmark::RegisterBenchmark(
                ("team/bundled/" + std::to_string(robots) + "/threads:" + std::to_string(threads))
                    .c_str(),
                teamBenchmark, bundledMap, robots, threads)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(ROBOT_STEPS / robots)
                ->UseRealTime();
}
