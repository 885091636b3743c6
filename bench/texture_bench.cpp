// The texture bytes (composition without the upload), blink off and on, against a baseline that
// moves the same bytes: the grid in and the texture out, and the map's blue bytes too while the
// blink is on.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/bench_maps.h"
#include "bench/bench_registry.h"
#include "display/map_texture.h"
#include "world/robot_world.h"

namespace {

constexpr int BLINK_OFF_MS = 0;
constexpr int BLINK_ON_MS = 2000;

RobotWorld makeWorld(int edge) {
    RobotWorld world(noiseMap(edge, edge, 12345u));
    fillMarks(world.known.cells, 678u);
    return world;
}

// Bytes the pass touches: grid and texture, plus while the blink is on the whole RGB rows of the
// map, since the blue bytes lie 3 apart and every cache line of the map is read.
void setTraffic(benchmark::State& state, const RobotWorld& world, bool blink) {
    const std::int64_t pixels = std::int64_t(world.width) * world.height;
    state.SetBytesProcessed(state.iterations() * pixels * (blink ? 5 : 2));
    state.counters["pixels"] = benchmark::Counter(double(pixels));
}

void compose(benchmark::State& state, int edge, int elapsedMs) {
    RobotWorld world = makeWorld(edge);
    for (auto _ : state) {
        fillTexture(world, elapsedMs);
        benchmark::DoNotOptimize(world.texture.data());
        benchmark::ClobberMemory();
    }
    setTraffic(state, world, elapsedMs == BLINK_ON_MS);
}

void baselineOff(benchmark::State& state, int edge) {
    RobotWorld world = makeWorld(edge);
    const std::uint8_t* marks = world.known.cells.data();
    std::uint8_t* out = world.texture.data();
    const std::size_t count = std::size_t(world.width) * world.height;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) out[i] = marks[i];
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    setTraffic(state, world, false);
}

void baselineOn(benchmark::State& state, int edge) {
    RobotWorld world = makeWorld(edge);
    const std::uint8_t* marks = world.known.cells.data();
    std::uint8_t* out = world.texture.data();
    const int width = world.width, height = world.height;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* blue =
                world.map.pixels + std::size_t(height - 1 - y) * width * 3 + 2;
            const std::size_t rowStart = std::size_t(y) * width;
            for (int x = 0; x < width; ++x)
                out[rowStart + x] = marks[rowStart + x] ^ blue[std::size_t(x) * 3];
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    setTraffic(state, world, true);
}

}  // namespace

void registerTextureBenchmarks() {
    for (int edge : {600, 2048}) {
        const std::string size = std::to_string(edge);
        benchmark::RegisterBenchmark(("texture/off/" + size).c_str(), compose, edge, BLINK_OFF_MS)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("texture_baseline/off/" + size).c_str(), baselineOff, edge)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("texture/on/" + size).c_str(), compose, edge, BLINK_ON_MS)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("texture_baseline/on/" + size).c_str(), baselineOn, edge)
            ->Unit(benchmark::kMicrosecond);
    }
}
