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
// first reached each of SHARE_MARKS. A team's file has a column of each robot's own share beside
// the team's.
class CoverageFile {
  public:
    // For a team of `robots`, each robot's own share beside the team's.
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

    // The reachable cells, their share seen and the times of SHARE_MARKS, into `summary`.
    void report(RunSummary& summary) const;
    // A team's robots' own shares and their overlap, into summary.robots and summary.overlap.
    void reportRobots(const RobotWorld& world, RunSummary& summary) const;

  private:
    void writeRow(const RobotWorld& world, long long steps);

    int robots_;
    std::optional<Coverage> coverage_;  // from begin on
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::array<long long, SHARE_MARKS.size()> stepsToShare_{-1, -1, -1};
};
