#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "image/output_file.h"
#include "session/run_outputs.h"
#include "world/coverage.h"

struct RobotWorld;

// coverage.csv, how much of the map a run has seen over time: its header, then a row at the end
// of each simulated second and one at the end of the run (unless that is a whole second too).
// It also keeps the reachable cells' count step by step, for the times at which their seen share
// first reached each of SHARE_MARKS, and the path length: the sum of the axle midpoint's
// displacements over the steps, in world units (a team's, its robots' added up). A team's file
// has a column of each robot's own share after the team's.
class CoverageFile {
  public:
    // For a team of `robots`, each robot's own share and path beside the team's.
    explicit CoverageFile(int robots = 1) : robots_(robots) {}
    CoverageFile(const CoverageFile&) = delete;
    CoverageFile& operator=(const CoverageFile&) = delete;
    ~CoverageFile() { closeFile(file_); }

    // Takes `file`, open for writing, and writes the header into it.
    void open(std::FILE* file);
    // The robot where it starts, before any step: its cell is where the reachable cells are
    // counted from. Before or after open; what follows needs it.
    void begin(const RobotWorld& world);
    // After step n: counts what the step marked, and at the end of a whole second writes its row.
    void add(const RobotWorld& world, long long n);
    // The row of the run's end after `steps` steps, unless the last whole second's row is it.
    // Returns an empty string, or why the rows could not all be written (the reason alone).
    std::string close(const RobotWorld& world, long long steps);

    // The reachable cells, their share seen, the times of SHARE_MARKS and the path length, into
    // `summary`; in a team's, each robot's own share and path into summary.robots, and their
    // overlap.
    void report(const RobotWorld& world, RunSummary& summary) const;

  private:
    // A robot's path so far, and where its axle's midpoint was after the last step counted.
    struct Path {
        double length = 0.0;
        double lastX = 0.0, lastY = 0.0;
    };

    void writeRow(const RobotWorld& world, long long steps);
    double pathLength() const;

    int robots_;

    std::optional<Coverage> coverage_;  // from begin on
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::array<long long, SHARE_MARKS.size()> stepsToShare_{-1, -1, -1};
    std::vector<Path> paths_;  // a robot's, from begin on
};
