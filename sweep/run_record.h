#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/run_folder_format.h"

// A number of a run that the sweep's tables show: a member of its summary, or one of the times
// of seconds_to_share.
struct RunMeasure {
    SummaryMember member;
    int mark = -1;  // for SECONDS_TO_SHARE, the index in SHARE_MARKS
    // For ROBOTS, one member of one robot's object: the robot (1 to N) and the index in
    // ROBOT_FORMS.
    int robot = 0;
    int part = -1;
    // The table's column: the member's name, "seconds_to_0.5" and its like, or a robot's
    // member after its number ("robot_2_path_length").
    std::string column() const;
};

// The measures of the tables, in their columns' order: every summary member that a run's
// result is measured by (not its inputs, the start and the seed, nor its end or speed).
const std::vector<RunMeasure>& runMeasures();
// A team of `robots`' measures, after those: its overlap, then each robot's counts and
// numbers (all but its number and start), robot 1's first. None for a robot alone.
std::vector<RunMeasure> teamMeasures(int robots);

// What a run folder says of its run: its summary and its reachable share over time.
struct RunRecord {
    nlohmann::json summary;  // summary.json, each member of SUMMARY_FORMS checked for its kind
    // coverage.csv's (time, reachable_seen_share) rows.
    std::vector<std::pair<double, double>> coverage;

    // `measure` as summary.json writes it, or nothing where a share was never reached or the
    // run has no such member (a robot alone's overlap, a robot beyond its team).
    std::optional<std::string> text(const RunMeasure& measure) const;
    std::optional<double> value(const RunMeasure& measure) const;
    // The start's x, y or deg (0, 1, 2), as summary.json writes it.
    std::string startText(int i) const;
    std::string seed() const;
    // How many robots the run had: 1 unless its summary lists a team's.
    int robots() const;
    std::string ended() const;
    // The settings a run was given that its summary records, as it writes them: a part of its
    // noise (NOISE_RANGE as "SIGMA,PROPORTIONAL", NOISE_ODOMETRY, NOISE_SLIP) and its walls;
    // empty where the run was not given them.
    std::string noiseText(const char* part) const;
    std::string wallsText() const;
};

// The largest summary.json and coverage.csv read: far beyond any run's (a row a simulated second).
constexpr std::size_t MAX_SUMMARY_BYTES = 1 << 16;
constexpr std::size_t MAX_COVERAGE_BYTES = 64 << 20;

// Reads `folder`'s summary.json and coverage.csv into `record`. Returns
// an empty string, or what is missing or damaged ("no summary.json", "summary.json: no member
// 'steps'", "coverage.csv: line 4: ...").
std::string readRunFolder(const std::string& folder, RunRecord& record);
