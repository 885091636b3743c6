#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <string>

// What a run folder holds, as a run writes it and the sweep reads it back: the outputs' names,
// the columns of track.csv and coverage.csv, and summary.json's members with the form of each
// value. Writers and readers alike spell them from here alone.

// The outputs, in the order they are put in place: summary.json last, since a folder's summary
// vouches for the outputs beside it.
constexpr const char* TRACK_OUTPUT = "track.csv";
constexpr const char* COVERAGE_OUTPUT = "coverage.csv";
constexpr const char* LEARNT_OUTPUT = "learnt.png";
constexpr const char* OVERLAY_OUTPUT = "overlay.png";
constexpr const char* SUMMARY_OUTPUT = "summary.json";
constexpr std::array<const char*, 5> RUN_OUTPUTS{
    {TRACK_OUTPUT, COVERAGE_OUTPUT, LEARNT_OUTPUT, OVERLAY_OUTPUT, SUMMARY_OUTPUT}};

constexpr const char* TRACK_HEADER =
    "step,time,left_x,left_y,right_x,right_y,left_speed,right_speed,collided";
// A team's track.csv: a row a robot and step, the robot (1 to N) after the time.
constexpr const char* TEAM_TRACK_HEADER =
    "step,time,robot,left_x,left_y,right_x,right_y,left_speed,right_speed,collided";

// coverage.csv's columns, in their order.
enum class CoverageColumn {
    TIME,
    CELLS_FREE,
    CELLS_TRACK,
    CELLS_OBSTACLE,
    FREE_SEEN_SHARE,
    REACHABLE_SEEN_SHARE,
    PATH_LENGTH,
};
constexpr std::array<const char*, 7> COVERAGE_COLUMNS{{"time", "cells_free", "cells_track",
                                                       "cells_obstacle", "free_seen_share",
                                                       "reachable_seen_share", "path_length"}};
constexpr std::size_t coverageIndex(CoverageColumn column) {
    return static_cast<std::size_t>(column);
}
// The columns' names joined by commas, without the line's end. A team of `robots` has a column
// of each robot's own reachable seen share after them: "robot_1_seen_share", ...
std::string coverageHeader(int robots = 1);
// How many columns a row of coverage.csv has for a team of `robots`.
constexpr std::size_t coverageColumnCount(int robots) {
    return COVERAGE_COLUMNS.size() + (robots > 1 ? std::size_t(robots) : 0);
}

// The shares of the reachable cells whose first times summary.json reports, as exact fractions,
// with the names it gives them.
struct ShareMark {
    const char* name;
    long long numerator;
    long long denominator;
};
constexpr std::array<ShareMark, 3> SHARE_MARKS{{{"0.5", 1, 2}, {"0.75", 3, 4}, {"0.9", 9, 10}}};

// Simulated times (sim_seconds, the share times) are written with two decimals: a step is a
// hundredth of a second.
constexpr int TIME_DECIMALS = 2;
// A decimal written as the shortest text that reads back (the start's numbers).
constexpr int SHORTEST = -1;

// summary.json's members, in the order they are written, one a line.
enum class SummaryMember {
    STEPS,
    SIM_SECONDS,
    WALL_SECONDS,
    REALTIME_FACTOR,
    COLLISIONS,
    PATH_LENGTH,
    CELLS_FREE,
    CELLS_TRACK,
    CELLS_OBSTACLE,
    FREE_SEEN_SHARE,
    REACHABLE_CELLS,
    REACHABLE_SEEN_SHARE,
    SECONDS_TO_SHARE,
    START,
    SEED,
    NOISE,    // only when the run was given a noise option
    WALLS,    // only when the run was given --walls
    ROBOTS,   // only a team's: each robot's start and counts (ROBOT_FORMS)
    OVERLAP,  // only a team's
    ENDED,
};

// What a member holds.
enum class SummaryKind {
    COUNT,        // a whole number, 0 or more
    DECIMAL,      // a number written with the member's decimals
    SHARE_TIMES,  // {"0.5": time or null, ...}: SHARE_MARKS' names, each with a time or null
    POSE,         // [x, y, deg], as --start takes them
    NOISE,        // {"range": [sigma, proportional], "odometry": sigma, "slip": sigma}
    TEXT,         // a string
    ROBOTS,       // [{...}, ...]: an object a robot, robot 1 first, of ROBOT_FORMS' members
};

// The members of NOISE's object.
constexpr const char* NOISE_RANGE = "range";
constexpr const char* NOISE_ODOMETRY = "odometry";
constexpr const char* NOISE_SLIP = "slip";

struct SummaryForm {
    const char* name;
    SummaryKind kind;
    int decimals;   // DECIMAL and SHARE_TIMES: the decimals written; POSE and NOISE: SHORTEST
    bool optional;  // written only when the run has it
};

// The path length (the sum of the axle midpoint's displacements, step by step, in world units) is
// written with six decimals, in coverage.csv and summary.json alike.
constexpr int PATH_DECIMALS = 6;

// The members of each robot's object in ROBOTS, in their order.
constexpr std::array<SummaryForm, 6> ROBOT_FORMS{{
    {"robot", SummaryKind::COUNT, 0, false},
    {"start", SummaryKind::POSE, SHORTEST, false},
    {"wall_collisions", SummaryKind::COUNT, 0, false},
    {"robot_collisions", SummaryKind::COUNT, 0, false},
    {"path_length", SummaryKind::DECIMAL, PATH_DECIMALS, false},
    {"reachable_seen_share", SummaryKind::DECIMAL, 6, false},
}};

constexpr std::array<SummaryForm, 20> SUMMARY_FORMS{{
    {"steps", SummaryKind::COUNT, 0, false},
    {"sim_seconds", SummaryKind::DECIMAL, TIME_DECIMALS, false},
    {"wall_seconds", SummaryKind::DECIMAL, 6, false},
    {"realtime_factor", SummaryKind::DECIMAL, 1, false},
    {"collisions", SummaryKind::COUNT, 0, false},
    {"path_length", SummaryKind::DECIMAL, PATH_DECIMALS, false},
    {"cells_free", SummaryKind::COUNT, 0, false},
    {"cells_track", SummaryKind::COUNT, 0, false},
    {"cells_obstacle", SummaryKind::COUNT, 0, false},
    {"free_seen_share", SummaryKind::DECIMAL, 6, false},
    {"reachable_cells", SummaryKind::COUNT, 0, false},
    {"reachable_seen_share", SummaryKind::DECIMAL, 6, false},
    {"seconds_to_share", SummaryKind::SHARE_TIMES, TIME_DECIMALS, false},
    {"start", SummaryKind::POSE, SHORTEST, false},
    {"seed", SummaryKind::COUNT, 0, false},
    {"noise", SummaryKind::NOISE, SHORTEST, true},
    {"walls", SummaryKind::TEXT, 0, true},
    {"robots", SummaryKind::ROBOTS, 0, true},
    {"overlap", SummaryKind::DECIMAL, 6, true},
    {"ended", SummaryKind::TEXT, 0, false},
}};
static_assert(static_cast<std::size_t>(SummaryMember::ENDED) + 1 == SUMMARY_FORMS.size(),
              "a form for every member");

constexpr const SummaryForm& summaryForm(SummaryMember member) {
    return SUMMARY_FORMS[static_cast<std::size_t>(member)];
}
constexpr const char* summaryName(SummaryMember member) {
    return summaryForm(member).name;
}

// A number as a member of `decimals` writes it: a fixed number of decimals, or SHORTEST.
std::string decimalText(double value, int decimals);

// `value` of a member of `form` (SUMMARY_FORMS' or ROBOT_FORMS') as summary.json writes it.
std::string formValueText(const SummaryForm& form, const nlohmann::json& value);

// `value` of `member` as summary.json writes it: a count in digits, a decimal with its decimals,
// SHARE_MARKS' times in their order, the pose's numbers each as short as reads back.
std::string summaryValueText(SummaryMember member, const nlohmann::json& value);

// summary.json's text of `summary`, which holds every member but optional ones it may leave out:
// one member a line, in their order.
std::string summaryFileText(const nlohmann::json& summary);

// Reads summary.json's `text` into `summary`, checking every member's kind. Returns an empty
// string, or what is wrong ("no member 'steps'", "member 'start' is not [x, y, deg]", or where
// the text is not JSON).
std::string readSummaryText(const std::string& text, nlohmann::json& summary);
