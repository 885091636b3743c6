// What robotnav-frontier spends on an exchange: a whole run's state lines, as the runner wrote
// them for 300 simulated seconds on the bundled map from its start with the explorer at the wheel,
// answered again by a fresh explorer each iteration (reading each line included), against the
// same lines only read. The answer time per exchange is the counter us_per_exchange.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_registry.h"
#include "frontier/explorer.h"
#include "frontier/robot_state.h"
#include "session/state_line.h"
#include "world/robot_world.h"

namespace {

constexpr long long RUN_STEPS = 300 * STEPS_PER_SECOND;

// The lines of the run, newline taken off, as the runner writes them.
std::vector<std::string> recordRun(const std::string& map) {
    RobotWorld world{SensorImage(map.c_str())};
    Explorer explorer{ExplorerSettings()};
    std::vector<std::string> lines;
    bool collided = false;
    for (long long n = 0; n < RUN_STEPS; ++n) {
        std::string line = stateLine(world, n, collided);
        line.pop_back();
        RobotState state;
        readRobotState(line, state);
        collided = world.advance(STEP_SECONDS, explorer.answer(state));
        lines.push_back(std::move(line));
    }
    return lines;
}

void perExchange(benchmark::State& state, std::size_t exchanges) {
    state.counters["us_per_exchange"] =
        benchmark::Counter(double(exchanges) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

void registerFrontierBenchmarks(const std::string& bundledMap) {
    if (bundledMap.empty()) return;
    benchmark::RegisterBenchmark("frontier/answer_run_bundled_600", [bundledMap](
                                                                        benchmark::State& state) {
        static const std::vector<std::string> lines = recordRun(bundledMap);
        for (auto _ : state) {
            Explorer explorer{ExplorerSettings()};
            RobotState robot;
            unsigned keys = 0;
            for (const std::string& line : lines) {
                readRobotState(line, robot);
                keys += explorer.answer(robot).bits();
            }
            benchmark::DoNotOptimize(keys);
        }
        perExchange(state, lines.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("frontier/read_run_bundled_600", [bundledMap](
                                                                      benchmark::State& state) {
        static const std::vector<std::string> lines = recordRun(bundledMap);
        for (auto _ : state) {
            RobotState robot;
            double sum = 0.0;
            for (const std::string& line : lines) {
                readRobotState(line, robot);
                sum += robot.ranges[66];
            }
            benchmark::DoNotOptimize(sum);
        }
        perExchange(state, lines.size());
    })->Unit(benchmark::kMillisecond);
}
