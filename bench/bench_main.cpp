// The benchmarks of the world's operations.
//   robotnav_bench [benchmark flags] [--bundled-map=FILE] [--plan=FILE]... [--jpeg=FILE]...
// --bundled-map adds the step, the coverage bookkeeping, the frontier explorer's answers and a
// team's step on that map; each --plan adds the step and the coverage bookkeeping on that
// map (the bundled plan drawn at another size), named by its width; each --jpeg adds the world's
// construction from that file against decoding it alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_registry.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string bundledMap;
    std::vector<std::string> planFiles;
    std::vector<std::string> jpegFiles;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--bundled-map=", 0) == 0)
            bundledMap = argument.substr(14);
        else if (argument.rfind("--plan=", 0) == 0)
            planFiles.push_back(argument.substr(7));
        else if (argument.rfind("--jpeg=", 0) == 0)
            jpegFiles.push_back(argument.substr(7));
        else {
            std::fprintf(stderr, "robotnav_bench: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    registerStepBenchmarks(bundledMap, planFiles);
    registerCoverageBenchmarks(bundledMap, planFiles);
    registerFrontierBenchmarks(bundledMap);
    registerNoiseBenchmarks(bundledMap);
    registerTeamBenchmarks(bundledMap);
    registerTextureBenchmarks();
    registerConstructionBenchmarks(jpegFiles);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
