// What the runner's coverage bookkeeping adds to a step. Paired: each iteration runs a second of
// steps alone and a second of steps with the bookkeeping, each timed, so that both halves meet
// the same load on a shared machine, and the ratio of their totals is the cost; the bookkeeping
// is either the reachable count's update (Coverage::update) or all of coverage.csv's work
// (CoverageFile::add: the update, the shares' times and a row of the grid's counts each
// simulated second, written to /dev/null). Alone: the same bookkeeping after a step, without
// the step. The robot spins on the spot, as in the runner's real-time measurement, so that every
// step casts a whole fan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_maps.h"
#include "bench/bench_registry.h"
#include "session/coverage_file.h"
#include "world/coverage.h"
#include "world/drive_keys.h"
#include "world/robot_world.h"

namespace {

// Steps taken before measuring: the spin's speeds reach their limit and the fan has marked
// the cells about the robot, as in a run that has been going for a while.
constexpr int SPIN_UP_STEPS = 500;

// Where coverage.csv's rows go: written into, as any path named for writing.
constexpr char SINK[] = "/dev/null";

const DriveKeys SPIN(DriveKeys::LEFT_FASTER | DriveKeys::RIGHT_SLOWER);

enum class Bookkeeping { UPDATE, FILE };

// The world after the spin-up, with the bookkeeping kept from its first step.
struct Spinning {
    RobotWorld world;
    Coverage coverage;
    CoverageFile file;
    long long n = 0;

    explicit Spinning(SensorImage map) : world(std::move(map)), coverage(world) {
        file.begin(world);
    }

    std::string open() {
        bool created = false;
        std::string problem;
        std::FILE* sink = openNamedFile(SINK, created, problem);
        if (!sink) return std::string(SINK) + ": " + problem;
        file.open(sink);
        for (; n < SPIN_UP_STEPS; ++n) keep(true, Bookkeeping::FILE);
        return "";
    }
    void keep(bool step, Bookkeeping bookkeeping) {
        if (step) world.advance(STEP_SECONDS, SPIN);
        if (bookkeeping == Bookkeeping::UPDATE)
            benchmark::DoNotOptimize(coverage.update(world));
        else
            file.add(world, n);
    }
};

void pairedBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap,
                     Bookkeeping bookkeeping) {
    Spinning s(makeMap());
    const std::string problem = s.open();
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, kept{};
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        for (int i = 0; i < STEPS_PER_SECOND; ++i) s.world.advance(STEP_SECONDS, SPIN);
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < STEPS_PER_SECOND; ++i, ++s.n) s.keep(true, bookkeeping);
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        plain += middle - begin;
        kept += end - middle;
    }
    const double steps = double(state.iterations()) * STEPS_PER_SECOND;
    state.counters["step_us"] = std::chrono::duration<double, std::micro>(plain).count() / steps;
    state.counters["kept_us"] = std::chrono::duration<double, std::micro>(kept).count() / steps;
    state.counters["ratio"] =
        std::chrono::duration<double>(kept).count() / std::chrono::duration<double>(plain).count();
}

void aloneBenchmark(benchmark::State& state, const std::function<SensorImage()>& makeMap,
                    Bookkeeping bookkeeping) {
    Spinning s(makeMap());
    const std::string problem = s.open();
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        s.keep(false, bookkeeping);
        ++s.n;
        benchmark::ClobberMemory();
    }
}

void registerCase(const std::string& name, const std::function<SensorImage()>& makeMap) {
    const struct {
        const char* what;
        Bookkeeping bookkeeping;
    } kinds[] = {{"update", Bookkeeping::UPDATE}, {"file", Bookkeeping::FILE}};
    for (const auto& k : kinds) {
        benchmark::RegisterBenchmark(
            ("coverage/paired/" + std::string(k.what) + "/" + name).c_str(), pairedBenchmark,
            makeMap, k.bookkeeping)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("coverage/alone/" + std::string(k.what) + "/" + name).c_str(),
                                     aloneBenchmark, makeMap, k.bookkeeping)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

void registerCoverageBenchmarks(const std::string& bundledMap,
                                const std::vector<std::string>& planFiles) {
    registerCase("open_600", [] { return openFloorMap(600, 600); });
    if (!bundledMap.empty()) {
        const std::string path = bundledMap;
        registerCase("bundled", [path] { return SensorImage(path.c_str()); });
    }
    // The same plan in more and smaller cells: what of the bookkeeping grows with the grid.
    for (const std::string& path : planFiles) {
        const SensorImage plan(path.c_str());
        registerCase("plan_" + std::to_string(plan.width),
                     [path] { return SensorImage(path.c_str()); });
    }
}
