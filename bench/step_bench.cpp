// The robot step (drive, sensor fan, axle sweep; no drawing) against a baseline that does only the
// memory work of the same step: one map byte read and one grid cell read and written per sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bench/bench_maps.h"
#include "bench/bench_registry.h"
#include "bench/step_replica.h"
#include "world/drive_keys.h"
#include "world/robot_world.h"

namespace {

// The frame loop's step: the 32-bit float 0.01 widened.
const double STEP = double(0.01f);
// Steps taken before measuring: from the start pose the axle settles at its rest length within
// a few steps, after which the robot at rest repeats the same step exactly.
constexpr int SETTLING_STEPS = 64;

bool sameState(const RobotWorld& a, const RobotWorld& b) {
    return a.known.cells == b.known.cells &&
           std::memcmp(&a.leftWheel, &b.leftWheel, sizeof a.leftWheel) == 0 &&
           std::memcmp(&a.rightWheel, &b.rightWheel, sizeof a.rightWheel) == 0 &&
           std::memcmp(&a.leftSpeed, &b.leftSpeed, sizeof a.leftSpeed) == 0 &&
           std::memcmp(&a.rightSpeed, &b.rightSpeed, sizeof a.rightSpeed) == 0 && a.time == b.time;
}

// A world settled at the pose it keeps, and the record of the step it then repeats.
struct SettledWorld {
    std::unique_ptr<RobotWorld> world;
    StepSamples samples;
    std::string error;  // why the record cannot be trusted; empty when it can
};

SettledWorld settle(const std::function<SensorImage()>& makeMap) {
    SettledWorld settled;
    settled.world = std::make_unique<RobotWorld>(makeMap());
    RobotWorld replica(makeMap());
    const DriveKeys keys;  // nothing held
    RobotWorld& world = *settled.world;
    for (int i = 0; i < SETTLING_STEPS; ++i) {
        world.advance(STEP, keys);
        replicaAdvance(replica, STEP, keys, settled.samples);
    }
    if (!sameState(world, replica)) {
        settled.error = "the recording step does not match the real one while settling";
        return settled;
    }
    const Vec3 left = world.leftWheel, right = world.rightWheel;
    world.advance(STEP, keys);
    replicaAdvance(replica, STEP, keys, settled.samples);
    if (!sameState(world, replica))
        settled.error = "the recording step does not match the real one";
    else if (std::memcmp(&left, &world.leftWheel, sizeof left) != 0 ||
             std::memcmp(&right, &world.rightWheel, sizeof right) != 0)
        settled.error = "the robot has not settled: its steps differ";
    return settled;
}

void setSampleCounters(benchmark::State& state, const StepSamples& samples) {
    using benchmark::Counter;
    state.counters["samples"] = Counter(double(samples.samples()));
    state.counters["fan"] = Counter(double(samples.fanSamples));
    state.counters["on_map"] = Counter(double(samples.sites.size()));
    state.counters["per_sample"] =
        Counter(double(samples.samples()), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void stepBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap) {
    SettledWorld settled = settle(makeMap);
    if (!settled.error.empty()) {
        state.SkipWithError(settled.error.c_str());
        return;
    }
    RobotWorld& world = *settled.world;
    const DriveKeys keys;
    for (auto _ : state) {
        world.advance(STEP, keys);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, settled.samples);
}

void stepBaseline(benchmark::State& state, const std::function<SensorImage()>& makeMap) {
    SettledWorld settled = settle(makeMap);
    if (!settled.error.empty()) {
        state.SkipWithError(settled.error.c_str());
        return;
    }
    const RobotWorld& world = *settled.world;
    const unsigned char* pixels = world.map.pixels;
    std::vector<std::uint8_t> grid = world.known.cells;
    std::uint8_t* cells = grid.data();
    const SampleSite* sites = settled.samples.sites.data();
    const std::size_t count = settled.samples.sites.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t& cell = cells[sites[i].cell];
            cell = std::max(cell, pixels[sites[i].mapByte]);
        }
        benchmark::DoNotOptimize(cells);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, settled.samples);
}

void registerCase(const std::string& name, std::function<SensorImage()> makeMap) {
    benchmark::RegisterBenchmark(("step/" + name).c_str(), stepBenchmark, makeMap)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("step_baseline/" + name).c_str(), stepBaseline,
                                 std::move(makeMap))
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void registerStepBenchmarks(const std::string& bundledMap) {
    // Open floor: all 133 rays run their 200 samples.
    registerCase("open_600", [] { return openFloorMap(600, 600); });
    // A wall 20 pixels (0.1 world units) ahead of the start: the rays within about 60 degrees of
    // straight ahead end a few samples into it.
    registerCase("wall_600", [] { return wallAheadMap(600, 600, 20, 40); });
    if (!bundledMap.empty()) {
        const std::string path = bundledMap;
        registerCase("bundled", [path] { return SensorImage(path.c_str()); });
    }
}
