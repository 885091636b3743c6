#include "session/run_outputs.h"

#include <cstdio>

#include "image/printable_text.h"
#include "session/mark_counts.h"
#include "world/robot_world.h"

void countMarks(const RobotWorld& world, RunSummary& summary) {
    const MarkCounts counts = markCounts(world.known, freeFloor(world));
    summary.cellsFree = counts.free;
    summary.cellsTrack = counts.track;
    summary.cellsObstacle = counts.obstacle;
    summary.freeSeenShare = counts.floorSeenShare();
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The start as summary.json gives it, [x, y, deg], each number as --start takes it.
std::string startJson(const StartPose& pose) {
    std::string out = "[";
    for (const char c : startText(pose)) out += c == ',' ? std::string(", ") : std::string(1, c);
    return out + "]";
}

// {"0.5": t, ...}: for each share of the reachable cells, the simulated time at the end of the
// step that first reached it, or null.
std::string secondsToShareJson(const RunSummary& s) {
    std::string out = "{";
    for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + jsonString(SHARE_MARKS[i].name) + ": " +
               (s.stepsToShare[i] < 0 ? "null" : simulatedTime(s.stepsToShare[i]));
    return out + "}";
}

// A team's "robots" list, one robot a line.
std::string robotsJson(const RunSummary& s) {
    std::string out = "[";
    for (std::size_t i = 0; i < s.robots.size(); ++i) {
        const RobotSummary& r = s.robots[i];
        out += std::string(i > 0 ? "," : "") + "\n    {\"robot\": " + std::to_string(i + 1) +
               ", \"start\": " + startJson(r.start) +
               ", \"wall_collisions\": " + std::to_string(r.wallCollisions) +
               ", \"robot_collisions\": " + std::to_string(r.robotCollisions) +
               ", \"path_length\": " + number("%.6f", r.pathLength) +
               ", \"reachable_seen_share\": " + number("%.6f", r.reachableSeenShare) + "}";
    }
    return out + "\n  ]";
}

}  // namespace

std::string summaryJson(const RunSummary& s) {
    // One member a line, so that a line-based tool can drop the two that the wall clock sets.
    return "{\n"
           "  \"steps\": " +
           std::to_string(s.steps) + ",\n" + "  \"sim_seconds\": " + simulatedTime(s.steps) +
           ",\n" + "  \"wall_seconds\": " + number("%.6f", s.wallSeconds) + ",\n" +
           "  \"realtime_factor\": " + number("%.1f", realtimeFactor(s.steps, s.wallSeconds)) +
           ",\n" + "  \"collisions\": " + std::to_string(s.collisions) + ",\n" +
           "  \"cells_free\": " + std::to_string(s.cellsFree) + ",\n" +
           "  \"cells_track\": " + std::to_string(s.cellsTrack) + ",\n" +
           "  \"cells_obstacle\": " + std::to_string(s.cellsObstacle) + ",\n" +
           "  \"free_seen_share\": " + number("%.6f", s.freeSeenShare) + ",\n" +
           "  \"reachable_cells\": " + std::to_string(s.reachableCells) + ",\n" +
           "  \"reachable_seen_share\": " + number("%.6f", s.reachableSeenShare) + ",\n" +
           "  \"seconds_to_share\": " + secondsToShareJson(s) + ",\n" +
           "  \"start\": " + startJson(s.start) + ",\n" + "  \"seed\": " + std::to_string(s.seed) +
           ",\n" + realismJson(s.realism) +
           (s.robots.empty() ? std::string()
                             : "  \"robots\": " + robotsJson(s) + ",\n" +
                                   "  \"overlap\": " + number("%.6f", s.overlap) + ",\n") +
           "  \"ended\": " + jsonString(s.ended) + "\n" + "}\n";
}

namespace {

// A team's line for each robot and its overlap; nothing for a robot alone.
std::string robotsText(const RunSummary& s) {
    std::string out;
    for (std::size_t i = 0; i < s.robots.size(); ++i) {
        const RobotSummary& r = s.robots[i];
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
    return std::to_string(s.steps) + " steps, " + simulatedTime(s.steps) + " s simulated in " +
           number("%.3f", s.wallSeconds) + " s: " + realtimeFactorText(s.steps, s.wallSeconds) +
           " times real time\n" + std::to_string(s.collisions) + " steps collided\n" + "learnt " +
           std::to_string(s.cellsFree) + " free, " + std::to_string(s.cellsTrack) + " track and " +
           std::to_string(s.cellsObstacle) +
           " obstacle cells: " + number("%.1f", s.freeSeenShare * 100.0) +
           "% of the free floor seen\n" + robotsText(s) + "ended: " + s.ended + "\n" +
           "outputs in " + printableName(outDir) + "\n";
}
