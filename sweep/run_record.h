#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/run_outputs.h"

// The coverage shares the runner times (SHARE_MARKS), as its summary names them.
constexpr std::size_t SHARE_MARK_COUNT = SHARE_MARKS.size();

// What a run folder says of its run: its summary and its reachable share over time.
struct RunRecord {
    std::string map;   // the map's folder name
    std::string seed;  // the summary's seed, as written
    double start[3] = {0, 0, 0};
    std::string startText[3];
    // The summary's numbers, as written and as values; seconds_to_share's nulls are empty texts.
    struct Number {
        std::string text;
        double value = 0;
    };
    Number steps, simSeconds, collisions, cellsFree, cellsTrack, cellsObstacle, freeSeenShare,
        reachableCells, reachableSeenShare, wallSeconds;
    std::optional<Number> secondsToShare[SHARE_MARK_COUNT];
    std::string ended;
    // The summary's noise ("range" as "SIGMA,PROPORTIONAL", "odometry", "slip") and walls, as
    // written; empty where the run was not given them.
    std::string rangeNoise, odometryNoise, slip, walls;
    // coverage.csv's (time, reachable_seen_share) rows.
    std::vector<std::pair<double, double>> coverage;
};

// The largest summary.json and coverage.csv read: far beyond any run's (a row a simulated second).
constexpr std::size_t MAX_SUMMARY_BYTES = 1 << 16;
constexpr std::size_t MAX_COVERAGE_BYTES = 64 << 20;

// Reads `folder`'s summary.json and coverage.csv into `record` (its map left as it is). Returns
// an empty string, or what is missing or damaged ("no summary.json", "summary.json: no member
// 'steps'", "coverage.csv:4: ...").
std::string readRunFolder(const std::string& folder, RunRecord& record);
