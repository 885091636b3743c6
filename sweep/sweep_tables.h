#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sweep/run_record.h"

// A run as the sweep's tables show it: what its folder said, or why it has nothing to say.
struct SweepRow {
    std::string map;
    std::string seed;
    std::optional<RunRecord> record;  // empty: the run left no whole outputs
    std::string ended;                // the summary's "ended", or how the run failed
    bool failed() const { return !record || ended != "completed"; }
};

// sweep.csv: its header, then a row a run in the order given.
std::string sweepCsv(const std::vector<SweepRow>& rows);

// sweep.json: the sweep's `settings`, and for each map, in the order given, its runs, how many
// completed, and the median, minimum and maximum of each measure over the completed runs (a time
// to a share a run never reached counts as later than every other, so a median or maximum beyond
// the runs is null).
std::string sweepJson(const nlohmann::json& settings, const std::vector<SweepRow>& rows,
                      const std::vector<std::string>& maps);

// A map's reachable share over time: at each time of its completed runs' coverage rows, the
// median, minimum and maximum over the runs that reached that time, each at its latest row.
struct CoverageBand {
    std::string map;
    std::size_t runs = 0;
    struct Point {
        double time, median, min, max;
    };
    std::vector<Point> points;
};
std::vector<CoverageBand> coverageBands(const std::vector<SweepRow>& rows,
                                        const std::vector<std::string>& maps);

// The median of `values` (sorted here): the middle one, or the mean of the middle two.
double median(std::vector<double> values);

// Writes `text` whole at `path`: under the temporary name path + ".part" (whatever was left
// there replaced, never written through), renamed into place. Returns an empty string, or why
// it could not, and then neither file is left.
std::string writeWhole(const std::string& path, const std::string& text);
