// Building the world from a map file (decoding, the world's buffers and the 60 by 60 picture)
// against decoding the same file alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_registry.h"
#include "image/map_decoder.h"
#include "world/robot_world.h"

namespace {

// Decoding is repeated in every iteration, and the world's destruction is timed as well. There is
// no check for a failed load here; registration has already tried the file.
void construct(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        RobotWorld world{SensorImage(path.c_str())};
        std::string picture = world.mapPicture();
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
}

void decodeOnly(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        DecodedMap decoded;
        std::string reason = loadMapFile(path.c_str(), decoded);
        if (!reason.empty()) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError(reason.c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded.pixels);
        // The caller owns the decoded pixels; without this each iteration would leak a whole
        // image.
        std::free(decoded.pixels);
    }
}

}  // namespace

// Decodes each file once up front, to drop those that fail with a message and to name the cases by
// size, as in construct/600x600. Files of equal size therefore share their names.
void registerConstructionBenchmarks(const std::vector<std::string>& jpegFiles) {
    for (const std::string& path : jpegFiles) {
        DecodedMap probe;
        std::string reason = loadMapFile(path.c_str(), probe);
        if (!reason.empty()) {
            std::fprintf(stderr, "skipping %s: %s\n", path.c_str(), reason.c_str());
            continue;
        }
        const std::string size = std::to_string(probe.width) + "x" + std::to_string(probe.height);
        std::free(probe.pixels);
        benchmark::RegisterBenchmark(("construct/" + size).c_str(), construct, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + size).c_str(), decodeOnly, path)
            ->Unit(benchmark::kMillisecond);
    }
}
