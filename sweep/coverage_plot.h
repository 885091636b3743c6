#pragma once

#include <string>
#include <vector>

#include "sweep/run_pool.h"
#include "sweep/sweep_tables.h"

// How drawing one picture of the coverage plot went.
struct PlotResult {
    std::string name;  // coverage.png or coverage.svg
    bool drawn = false;
    std::string problem;  // why not: gnuplot missing, or what it said
};

// Draws `bands` with gnuplot into `folder`/coverage.png and, the same plot, coverage.svg: each
// method's median reachable share over time on each map as a line, over a band from its lower to
// its upper quartile and, lighter behind it, one from its minimum to its maximum, all of the
// method's colour (of the map's without named methods), a map's lines dashed alike; groups
// without a completed run left out. Each picture is drawn under a temporary name, checked whole
// and renamed into place; one that cannot be drawn removes an earlier one, so that the folder's
// pictures are always the tables'. A result a picture, in that order.
std::vector<PlotResult> drawCoverage(const std::string& folder,
                                     const std::vector<CoverageBand>& bands, RunPool& pool);
