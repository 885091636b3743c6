#pragma once

#include <string>
#include <vector>

// Each registers its benchmarks with Google Benchmark; file arguments that are empty or missing
// leave their cases out.
void registerStepBenchmarks(const std::string& bundledMap,
                            const std::vector<std::string>& planFiles);
void registerCoverageBenchmarks(const std::string& bundledMap,
                                const std::vector<std::string>& planFiles);
void registerFrontierBenchmarks(const std::string& bundledMap);
void registerNoiseBenchmarks(const std::string& bundledMap);
void registerTeamBenchmarks(const std::string& bundledMap);
void registerTextureBenchmarks();
void registerConstructionBenchmarks(const std::vector<std::string>& jpegFiles);
