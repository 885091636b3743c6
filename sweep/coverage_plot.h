#pragma once

#include <string>
#include <vector>

#include "sweep/run_pool.h"
#include "sweep/sweep_tables.h"

// How drawing the coverage plot went.
struct PlotResult {
    bool drawn = false;
    std::string problem;  // why not: gnuplot missing, or what it said
};

// Draws `bands` into `folder`/coverage.png with gnuplot: each map's median reachable share over
// time as a line, its minimum to maximum as a band of the same colour (maps without a
// completed run left out). The picture is drawn
// under a temporary name and renamed into place; when it cannot be drawn, an earlier one is
// removed, so that the folder's picture is always the tables'.
PlotResult drawCoverage(const std::string& folder, const std::vector<CoverageBand>& bands,
                        RunPool& pool);
