#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "session/realism_options.h"
#include "session/run_folder_format.h"
#include "world/start_pose.h"

struct RobotWorld;

// What summary.json reports of each robot of a team.
struct RobotSummary {
    StartPose start;
    long long wallCollisions = 0;     // steps whose axle sweep met a blocked cell or the map's edge
    long long robotCollisions = 0;    // steps whose axle met another robot
    double pathLength = 0.0;          // of the axle's midpoint, step by step
    double reachableSeenShare = 0.0;  // of the reachable cells, the share it marked itself
};

// The counts summary.json and the closing lines report.
struct RunSummary {
    long long steps = 0;
    double wallSeconds = 0.0;
    long long collisions = 0;
    // The axle midpoint's, in world units (coverage_file.h); a team's, its robots' added up.
    double pathLength = 0.0;
    long long cellsFree = 0;
    long long cellsTrack = 0;
    long long cellsObstacle = 0;
    double freeSeenShare = 0.0;  // of the map's free cells, the share marked free or track
    StartPose start;             // where the robot started
    std::uint64_t seed = 1;      // what a random start is drawn from
    RealismChoice realism;       // the noise and walls options, written only when given
    long long reachableCells = 0;
    double reachableSeenShare = 0.0;  // of the reachable cells, the share marked free or track
    // For each of SHARE_MARKS, the steps at whose end the reachable share first reached it; -1
    // where it never did.
    std::array<long long, SHARE_MARKS.size()> stepsToShare{-1, -1, -1};
    std::string ended;  // "completed", or what ended the run early
    // A team's robots, robot 1 first; empty for a robot alone, whose summary has neither these
    // nor the overlap.
    std::vector<RobotSummary> robots;
    // The robots' own reachable seen cells added up, over the team's, minus 1: the share of the
    // team's work done more than once.
    double overlap = 0.0;
};

// Counts the marks of `world` into `summary`.
void countMarks(const RobotWorld& world, RunSummary& summary);

// summary.json's text (run_folder_format.h).
std::string summaryJson(const RunSummary& summary);
// The lines for a person on standard output.
std::string summaryText(const RunSummary& summary, const std::string& outDir);
