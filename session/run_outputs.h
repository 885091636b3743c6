#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "world/start_pose.h"

struct Robot;
struct RobotWorld;

// The learnt grid in the ground's greys (groundGrey), top row first, one byte a cell.
std::vector<std::uint8_t> learntGreys(const RobotWorld& world);

// What the run left on the map besides the marks: the axle midpoint's cell after every step,
// shaded by when it passed there, and the cells where a step collided.
class TrackLayer {
  public:
    // `steps`: how many steps the run goes, the last of them shaded magenta; UNKNOWN_STEPS when
    // only its end tells (a run in the window until Escape), and then the last step that ran is.
    static constexpr long long UNKNOWN_STEPS = -1;
    TrackLayer(int width, int height, long long steps);
    // Records the state of robot k + 1 after step n.
    void add(const RobotWorld& world, long long n, bool collided, int k = 0);
    // The map dimmed, with the marks, the track and the collisions over it: RGB, top row first.
    std::vector<std::uint8_t> overlay(const RobotWorld& world) const;

  private:
    int width_;
    int height_;
    long long steps_;
    std::vector<std::uint8_t> shade_;  // 0 where the midpoint never was, else 1 + when (to 254)
    std::vector<std::uint8_t> collided_;
    // In a team's run, whose midpoint passed each cell last (the robot's index); its track is
    // drawn in that robot's hue. Empty while only robot 1 has moved.
    std::vector<std::uint16_t> robot_;
    // With UNKNOWN_STEPS: the cells the midpoint passed, each with the last step of a stay there.
    struct Visit {
        std::size_t index;
        long long n;
    };
    std::vector<Visit> visits_;
    long long lastStep_ = 0;
};

// track.csv: its header, then one row a step.
class TrackFile {
  public:
    // With a robot column for a team of `robots`.
    explicit TrackFile(int robots = 1) : team_(robots > 1) {}
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;
    ~TrackFile() { close(); }

    // Makes the file anew, in place of whatever is at `path` (never written through), and writes
    // its header. Returns an empty string, or why not (the reason alone, without the path).
    std::string open(const std::string& path);
    // The row of the state of `robot`, robot k + 1, after step n.
    void add(const Robot& robot, long long n, bool collided, int k = 0);
    // Returns an empty string, or why the rows could not all be written (the reason alone).
    std::string close();

  private:
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    long long rows_ = 0;
    bool team_;
};

// The shares of the reachable cells whose first times summary.json reports, as exact fractions,
// with the names it gives them.
struct ShareMark {
    const char* name;
    long long numerator;
    long long denominator;
};
constexpr std::array<ShareMark, 3> SHARE_MARKS{{{"0.5", 1, 2}, {"0.75", 3, 4}, {"0.9", 9, 10}}};

// What summary.json reports of each robot of a team.
struct RobotSummary {
    StartPose start;
    long long wallCollisions = 0;     // steps whose axle sweep met a blocked cell or the map's edge
    long long robotCollisions = 0;    // steps whose axle sweep met another robot
    double pathLength = 0.0;          // of the axle's midpoint, step by step
    double reachableSeenShare = 0.0;  // of the reachable cells, the share it marked itself
};

// The counts summary.json and the closing lines report.
struct RunSummary {
    long long steps = 0;
    double wallSeconds = 0.0;
    long long collisions = 0;
    long long cellsFree = 0;
    long long cellsTrack = 0;
    long long cellsObstacle = 0;
    double freeSeenShare = 0.0;  // of the map's free cells, the share marked free or track
    StartPose start;             // where the robot started
    std::uint64_t seed = 1;      // what a random start is drawn from
    long long reachableCells = 0;
    double reachableSeenShare = 0.0;  // of the reachable cells, the share marked free or track
    // For each of SHARE_MARKS, the steps at whose end the reachable share first reached it; -1
    // where it never did.
    std::array<long long, SHARE_MARKS.size()> stepsToShare{-1, -1, -1};
    std::string ended;  // "completed", or what ended the run early
    // A team's robots, robot 1 first; empty for a robot alone, whose summary is today's.
    std::vector<RobotSummary> robots;
    // The robots' own reachable seen cells added up, over the team's, minus 1: the share of the
    // team's work done more than once.
    double overlap = 0.0;
};

// Counts the marks of `world` into `summary`.
void countMarks(const RobotWorld& world, RunSummary& summary);

// The simulated time at the end of `steps` steps, in seconds with two decimals.
std::string simulatedTime(long long steps);
// Simulated seconds per second of wall time after `steps` steps; 0 before any time has passed.
double realtimeFactor(long long steps, double wallSeconds);

// `text` as a JSON string: quoted, with quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& text);

std::string summaryJson(const RunSummary& summary);
// The lines for a person on standard output.
std::string summaryText(const RunSummary& summary, const std::string& outDir);

// A new file at `path`, in place of whatever a killed run left there, or null with errno set.
// Never opened through what is found at `path`: a link left there would lead the write to another
// file, and a pipe would wait for a reader for ever.
std::FILE* createFile(const std::string& path);
// Closes `file` (nothing when it is null). Returns an empty string, or why what was written to
// it did not all reach the file (the reason alone).
std::string closeFile(std::FILE* file);

// Writes `bytes` whole to a new file at `path`, made as TrackFile::open makes its file. Returns
// an empty string, or why not.
std::string writeFile(const std::string& path, const std::string& bytes);
