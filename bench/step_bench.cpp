// The robot step (drive, sensor fan, axle sweep; no drawing), and the sensor fan alone cast with
// the plain ray and with the wide one, against a baseline that does only the memory work of the
// same fan: one map byte read and one grid cell read and written per sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_maps.h"
#include "bench/bench_registry.h"
#include "bench/fan_samples.h"
#include "world/drive_keys.h"
#include "world/robot_world.h"
#include "world/sensor_fan.h"

namespace {

// Steps taken before measuring: from the start pose the axle settles at its rest length within
// a few steps, after which the robot at rest repeats the same step exactly.
constexpr int SETTLING_STEPS = 64;

// The fan of the start pose: from the middle of the map, facing +x.
const Vec2 FAN_ORIGIN{1.5f, 1.5f};
const Vec2 FAN_FORWARD{1.0f, 0.0f};
const Vec2 FAN_AXLE{0.0f, -1.0f};

void setCounters(benchmark::State& state, long samples) {
    using benchmark::Counter;
    state.counters["samples"] = Counter(double(samples));
    state.counters["per_ray"] =
        Counter(double(FAN_RAY_COUNT), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_sample"] =
        Counter(double(samples), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void stepBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap) {
    RobotWorld world(makeMap());
    const DriveKeys keys;  // nothing held
    for (int i = 0; i < SETTLING_STEPS; ++i) world.advance(STEP_SECONDS, keys);
    const Vec3 left = world.leftWheel, right = world.rightWheel;
    world.advance(STEP_SECONDS, keys);
    if (std::memcmp(&left, &world.leftWheel, sizeof left) != 0 ||
        std::memcmp(&right, &world.rightWheel, sizeof right) != 0) {
        state.SkipWithError("the robot has not settled: its steps differ");
        return;
    }
    for (auto _ : state) {
        world.advance(STEP_SECONDS, keys);
        benchmark::ClobberMemory();
    }
    setCounters(state, fanSamples(world.rayRanges.data()));
}

// Casts the fan of the start pose over `world`'s grid with `castRay(map, grid, origin, ray)`.
template <class CastRay>
void castFan(RobotWorld& world, double* ranges, CastRay castRay) {
    const MapView map = world.view();
    for (int k = 0; k < FAN_RAY_COUNT; ++k)
        ranges[k] = castRay(map, world.known, FAN_ORIGIN, fanRay(k, FAN_FORWARD, FAN_AXLE));
}

template <class CastRay>
void fanBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap,
                  CastRay castRay, bool wide) {
    if (wide && !wideRaysAvailable()) {
        state.SkipWithError("this processor has no wide rays");
        return;
    }
    RobotWorld world(makeMap());
    double ranges[FAN_RAY_COUNT];
    for (auto _ : state) {
        castFan(world, ranges, castRay);
        benchmark::ClobberMemory();
    }
    setCounters(state, fanSamples(ranges));
}

double plainRay(MapView map, MarkGrid& grid, Vec2 origin, Vec2 ray) {
    return castRayPlain(map, grid, origin, ray, IgnoreSamples{});
}

double wideRay(MapView map, MarkGrid& grid, Vec2 origin, Vec2 ray) {
    return castRayWide(map, grid, origin, ray);
}

// Where one sample touches memory: its grid cell and the blue byte of the map it reads, both at
// one index.
using SampleSite = std::size_t;

void fanBaseline(benchmark::State& state, const std::function<SensorImage()>& makeMap) {
    RobotWorld world(makeMap());
    std::vector<SampleSite> sites;
    const MapView map = world.view();
    double ranges[FAN_RAY_COUNT];
    castFan(world, ranges, [&sites](MapView m, MarkGrid& grid, Vec2 origin, Vec2 ray) {
        return castRayPlain(m, grid, origin, ray, [&sites, &m](int, Cell cell) {
            if (m.contains(cell)) sites.push_back(m.index(cell));
        });
    });
    std::vector<std::uint8_t> grid = world.known.cells;
    std::uint8_t* cells = grid.data();
    for (auto _ : state) {
        for (const SampleSite site : sites) {
            std::uint8_t& cell = cells[site];
            cell = std::max(cell, map.blue[site]);
        }
        benchmark::DoNotOptimize(cells);
        benchmark::ClobberMemory();
    }
    setCounters(state, fanSamples(ranges));
}

void registerCase(const std::string& name, const std::function<SensorImage()>& makeMap) {
    benchmark::RegisterBenchmark(("step/" + name).c_str(), stepBenchmark, makeMap)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fan/plain/" + name).c_str(), fanBenchmark<decltype(&plainRay)>,
                                 makeMap, &plainRay, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fan/wide/" + name).c_str(), fanBenchmark<decltype(&wideRay)>,
                                 makeMap, &wideRay, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fan_baseline/" + name).c_str(), fanBaseline, makeMap)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void registerStepBenchmarks(const std::string& bundledMap,
                            const std::vector<std::string>& planFiles) {
    // Open floor: all 133 rays run their 200 samples.
    registerCase("open_600", [] { return openFloorMap(600, 600); });
    // A wall 20 pixels (0.1 world units) ahead of the start: the rays within about 60 degrees of
    // straight ahead end a few samples into it.
    registerCase("wall_600", [] { return wallAheadMap(600, 600, 20, 40); });
    // Walls of every blue strewn over free ground: rays end in some, pass grey ones.
    registerCase("walls_600", [] { return strewnWallsMap(600, 600, 2026u); });
    if (!bundledMap.empty()) {
        const std::string path = bundledMap;
        // As bundled its floor is blue 0: the rays run their 200 samples but where they meet
        // a wall or the grey carpet.
        registerCase("bundled", [path] { return SensorImage(path.c_str()); });
        // Its obstacles on a floor of blue 0: rays reach their full length between them.
        registerCase("bundled_floor0", [path] { return withFreeFloor(SensorImage(path.c_str())); });
    }
    // The bundled plan at several sizes: the same rays over the same walls, through more cells
    // and a larger grid.
    for (const std::string& path : planFiles) {
        const SensorImage plan(path.c_str());
        registerCase("plan_" + std::to_string(plan.width),
                     [path] { return SensorImage(path.c_str()); });
    }
}
