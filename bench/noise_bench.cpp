// What noise, slip and walls that hold add to a step. Paired: each iteration runs a second of
// steps of a world without them and then a second of a world with them, each timed, so that both
// halves meet the same load on a shared machine; the ratio of their totals is the cost. Both
// robots spin on the spot, so every step casts a whole fan and the wheels move (odometry's drift
// and slip draw in every step). Alone: the draws of one step's range noise, per ray, with the
// Gaussians drawn pair by pair (the plain loop) and all at once (the step's batch).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "bench/bench_maps.h"
#include "bench/bench_registry.h"
#include "world/drive_keys.h"
#include "world/robot_world.h"
#include "world/step_draws.h"

namespace {

constexpr int SPIN_UP_STEPS = 500;

const DriveKeys SPIN(DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_SLOWER);

Realism allNoise(bool hold) {
    Realism realism;
    realism.rangeSigma = 0.01;
    realism.rangeProportional = 0.1;
    realism.odometrySigma = 0.05;
    realism.slipSigma = 0.1;
    realism.walls = hold ? WallMode::HOLD : WallMode::SPEC;
    return realism;
}

void pairedBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap,
                     bool hold) {
    RobotWorld exact(makeMap());
    RobotWorld noisy(makeMap());
    noisy.realism = allNoise(hold);
    for (int i = 0; i < SPIN_UP_STEPS; ++i) {
        exact.advance(STEP_SECONDS, SPIN);
        noisy.advance(STEP_SECONDS, SPIN);
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, noised{};
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        for (int i = 0; i < STEPS_PER_SECOND; ++i) exact.advance(STEP_SECONDS, SPIN);
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < STEPS_PER_SECOND; ++i) noisy.advance(STEP_SECONDS, SPIN);
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        plain += middle - begin;
        noised += end - middle;
    }
    const double steps = double(state.iterations()) * STEPS_PER_SECOND;
    state.counters["step_us"] = std::chrono::duration<double, std::micro>(plain).count() / steps;
    state.counters["noisy_us"] = std::chrono::duration<double, std::micro>(noised).count() / steps;
    state.counters["ratio"] = std::chrono::duration<double>(noised).count() /
                              std::chrono::duration<double>(plain).count();
}

// One step's range-noise draws: a Gaussian pair and a uniform pair for every two rays, the
// Gaussians one pair at a time (the plain loop) or all the fan's pairs at once, as the step draws
// them (the batch).
void drawsBenchmark(benchmark::State& state, bool batch) {
    constexpr int PAIRS = (FAN_RAY_COUNT + 1) / 2;
    std::uint64_t step = 0;
    for (auto _ : state) {
        const StepDraws draws(1, step++, 0);
        double gaussian[2][PAIRS];
        if (batch)
            draws.gaussianPairs(DrawPurpose::RANGE_GAUSSIAN, 0, 2, PAIRS, gaussian[0], gaussian[1]);
        else
            for (int p = 0; p < PAIRS; ++p)
                draws.gaussians(DrawPurpose::RANGE_GAUSSIAN, std::uint32_t(2 * p), gaussian[0][p],
                                gaussian[1][p]);
        double sum = 0.0;
        for (int p = 0; p < PAIRS; ++p) {
            double c = 0.0, d = 0.0;
            draws.uniforms(DrawPurpose::RANGE_UNIFORM, std::uint32_t(2 * p), c, d);
            sum += gaussian[0][p] + gaussian[1][p] + c + d;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_ray"] =
        benchmark::Counter(double(FAN_RAY_COUNT), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

}  // namespace

void registerNoiseBenchmarks(const std::string& bundledMap) {
    const auto openFloor = [] { return openFloorMap(600, 600); };
    const struct {
        const char* name;
        std::function<SensorImage()> makeMap;
    } maps[] = {{"open_600", openFloor},
                {"bundled", [bundledMap] { return SensorImage(bundledMap.c_str()); }}};
    for (const auto& m : maps) {
        if (std::string(m.name) == "bundled" && bundledMap.empty()) continue;
        for (const bool hold : {false, true})
            benchmark::RegisterBenchmark(
                ("noise/paired/" + std::string(hold ? "noise_hold/" : "noise/") + m.name).c_str(),
                pairedBenchmark, m.makeMap, hold)
                ->Unit(benchmark::kMillisecond);
    }
    for (const bool batch : {false, true})
        benchmark::RegisterBenchmark(batch ? "noise/draws_batch" : "noise/draws", drawsBenchmark,
                                     batch)
            ->Unit(benchmark::kNanosecond);
}
