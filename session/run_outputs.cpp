/*
 * Turns the counts of a run into its two reports: the text of summary.json and a few lines for a
 * person. summaryJson fills a JSON object under the names of the summary forms and leaves member
 * order and number format to summaryFileText, while summaryText formats straight from the struct.
 * Both take an empty list of robots to mean a robot alone. countMarks has to run before either, or
 * the cell counts are reported as zero.
 */
#include "session/run_outputs.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "image/printable_text.h"
#include "session/mark_counts.h"
#include "world/robot_world.h"

void countMarks(const RobotWorld& world, RunSummary& summary) {
    const MarkCounts counts = markCounts(world.known, freeFloor(world));
    // Sets just the three cell counts and the free floor's share; the reachable cells and their
    // share are left as they are.
    summary.cellsFree = counts.free;
    summary.cellsTrack = counts.track;
    summary.cellsObstacle = counts.obstacle;
    summary.freeSeenShare = counts.floorSeenShare();
}

namespace {

// The format must take exactly one double. A result longer than 63 characters is cut, not overrun.
std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string summaryJson(const RunSummary& s) {
    nlohmann::json summary;
    // Taking the enum instead of a string ties each key to the name summaryFileText looks up
    // later.
    const auto set = [&](SummaryMember member, nlohmann::json value) {
        summary[summaryName(member)] = std::move(value);
    };
    // The cast comes before the division, so parts of a second survive: at a hundredth of a second
    // a step, 250 steps give 2.5, not 2.
    const auto seconds = [](long long steps) { return double(steps) / STEPS_PER_SECOND; };
    set(SummaryMember::STEPS, s.steps);
    set(SummaryMember::SIM_SECONDS, seconds(s.steps));
    set(SummaryMember::WALL_SECONDS, s.wallSeconds);
    set(SummaryMember::REALTIME_FACTOR, realtimeFactor(s.steps, s.wallSeconds));
    set(SummaryMember::COLLISIONS, s.collisions);
    set(SummaryMember::PATH_LENGTH, s.pathLength);
    set(SummaryMember::CELLS_FREE, s.cellsFree);
    set(SummaryMember::CELLS_TRACK, s.cellsTrack);
    set(SummaryMember::CELLS_OBSTACLE, s.cellsObstacle);
    set(SummaryMember::FREE_SEEN_SHARE, s.freeSeenShare);
    set(SummaryMember::REACHABLE_CELLS, s.reachableCells);
    set(SummaryMember::REACHABLE_SEEN_SHARE, s.reachableSeenShare);
    nlohmann::json times = nlohmann::json::object();
    // A mark never reached holds -1 and becomes null, while 0 steps is a real time and is written
    // as 0.00.
    for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
        times[SHARE_MARKS[i].name] =
            s.stepsToShare[i] < 0 ? nlohmann::json() : nlohmann::json(seconds(s.stepsToShare[i]));
    set(SummaryMember::SECONDS_TO_SHARE, times);
    set(SummaryMember::START, {s.start.x, s.start.y, s.start.degrees});
    set(SummaryMember::SEED, s.seed);
    const Realism& realism = s.realism.settings;
    // One flag covers the three noise settings, so giving any of them writes them all. In the
    // braces, pairs that begin with a string become an object's members, and the two range numbers
    // become an array.
    if (s.realism.noiseGiven)
        set(SummaryMember::NOISE, {{NOISE_RANGE, {realism.rangeSigma, realism.rangeProportional}},
                                   {NOISE_ODOMETRY, realism.odometrySigma},
                                   {NOISE_SLIP, realism.slipSigma}});
    if (s.realism.wallsGiven) set(SummaryMember::WALLS, wallModeName(realism.walls));
    // A robot alone gets neither member; both are optional in SUMMARY_FORMS, so summaryFileText
    // passes over them.
    if (!s.robots.empty()) {
        nlohmann::json robots = nlohmann::json::array();
        for (std::size_t k = 0; k < s.robots.size(); ++k) {
            const RobotSummary& r = s.robots[k];
            // These keys must match the names in ROBOT_FORMS, since formValueText fetches each by
            // name and throws on one it can't find. Robots count from 1, the vector from 0.
            robots.push_back({{"robot", k + 1},
                              {"start", {r.start.x, r.start.y, r.start.degrees}},
                              {"wall_collisions", r.wallCollisions},
                              {"robot_collisions", r.robotCollisions},
                              {"path_length", r.pathLength},
                              {"reachable_seen_share", r.reachableSeenShare}});
        }
        set(SummaryMember::ROBOTS, robots);
        set(SummaryMember::OVERLAP, s.overlap);
    }
    set(SummaryMember::ENDED, s.ended);
    return summaryFileText(summary);
}

namespace {

// A team's line for each robot and its overlap; nothing for a robot alone.
std::string robotsText(const RunSummary& s) {
    std::string out;
    for (std::size_t i = 0; i < s.robots.size(); ++i) {
        const RobotSummary& r = s.robots[i];
        // Shares are kept as fractions and printed as percentages: 0.873 becomes 87.3%.
        out += "robot " + std::to_string(i + 1) + ": " + std::to_string(r.wallCollisions) +
               " steps collided with walls, " + std::to_string(r.robotCollisions) +
               " with robots, path " + number("%.3f", r.pathLength) + ", " +
               number("%.1f", r.reachableSeenShare * 100.0) + "% of the reachable floor seen\n";
    }
    if (!s.robots.empty())
        out += "overlap " + number("%.1f", s.overlap * 100.0) + "%: the share of the team's " +
               "seen floor seen more than once\n";
    return out;
}

}  // namespace

std::string summaryText(const RunSummary& s, const std::string& outDir) {
    // robotsText is empty for a robot alone and otherwise ends in a newline, so the "ended" line
    // follows directly in both cases.
    return std::to_string(s.steps) + " steps, " + simulatedTime(s.steps) + " s simulated in " +
           number("%.3f", s.wallSeconds) + " s: " + realtimeFactorText(s.steps, s.wallSeconds) +
           " times real time\n" + std::to_string(s.collisions) + " steps collided\n" + "learnt " +
           std::to_string(s.cellsFree) + " free, " + std::to_string(s.cellsTrack) + " track and " +
           std::to_string(s.cellsObstacle) +
           " obstacle cells: " + number("%.1f", s.freeSeenShare * 100.0) +
           "% of the free floor seen\n" + robotsText(s) + "ended: " + s.ended + "\n" +
           "outputs in " + printableName(outDir) + "\n";
}
