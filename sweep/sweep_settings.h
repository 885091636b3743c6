#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sweep/run_plan.h"
#include "sweep/sweep_options.h"

// The files the sweep writes into its folder beside the maps' folders. Each name holds a '.',
// which no map's folder name does, so that a map can never take one's place.
constexpr const char* SWEEP_CSV = "sweep.csv";
constexpr const char* SWEEP_JSON = "sweep.json";
constexpr const char* SWEEP_PLOT = "coverage.png";
constexpr const char* SWEEP_VECTOR_PLOT = "coverage.svg";
constexpr const char* COMPARISON_MD = "comparison.md";
constexpr const char* COMPARISON_CSV = "comparison.csv";
constexpr const char* SWEEP_SETTINGS = "settings.json";

// What a sweep's runs are made with, as settings.json and sweep.json record them: the version,
// the maps (their files and folders), the runs and first seed, the seconds, the controller or
// the drive file, the named methods (their names and commands) when there are any, --occupancy, and
// the noise, slip and walls options as handed on. Runs of equal settings are the same runs.
nlohmann::ordered_json sweepSettings(const SweepOptions& options,
                                     const std::vector<SweepMap>& maps);

// The names of the methods `settings` records, in their order: empty when it records none (a
// sweep of one unnamed method) or is not an object of methods.
std::vector<std::string> settingsMethods(const nlohmann::ordered_json& settings);

// The folders of the maps `settings` records, in their order: empty when it records none.
std::vector<std::string> settingsMapFolders(const nlohmann::ordered_json& settings);

// Reads `folder`'s settings.json into `settings`. Returns an empty string, or why it could not
// (`found` false when there is none).
std::string readSettings(const std::string& folder, nlohmann::ordered_json& settings, bool& found);

// How `recorded` (read from settings.json) differs from `asked`, member by member ("seconds "2",
// not "1"; runs 3, not 2"), or an empty string when they are equal.
std::string settingsDifference(const nlohmann::ordered_json& recorded,
                               const nlohmann::ordered_json& asked);

// `settings` as settings.json holds it.
std::string settingsText(const nlohmann::ordered_json& settings);
