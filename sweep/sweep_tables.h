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
    std::string method;               // the method's name; empty in a sweep of one unnamed
    bool failed() const { return !record || ended != "completed"; }
};

// What the tables are grouped by: the methods' names in their order (one empty name for a sweep
// of one unnamed method), and the maps' folders in theirs. A group is a method's runs on a map.
struct SweepGroups {
    std::vector<std::string> methods;
    std::vector<std::string> maps;
    bool named() const { return !methods.empty() && !methods[0].empty(); }
};

// sweep.csv: its header, then a row a run in the order given; a first column "method" when the
// methods are named.
std::string sweepCsv(const std::vector<SweepRow>& rows);

// A method's runs on a map: how many rows, and the records of those that completed, in the
// rows' order.
struct GroupRuns {
    std::size_t runs = 0;
    std::vector<const RunRecord*> completed;
};
GroupRuns groupRuns(const std::vector<SweepRow>& rows, const std::string& method,
                    const std::string& map);

// `text` as a field of a CSV row: as it is, or in double quotes when it holds a comma, a quote or
// a line's end.
std::string csvField(const std::string& text);

// sweep.json: the sweep's `settings`, and for each method and map, in the order given, the
// method's name (when named), the map, its runs, how many completed, and the median, minimum and
// maximum of each measure over the completed runs (a time to a share a run never reached counts
// as later than every other, so a median or maximum beyond the runs is null); with named
// methods, the paired starts of every two of them as pairsJson lists them.
std::string sweepJson(const nlohmann::json& settings, const std::vector<SweepRow>& rows,
                      const SweepGroups& groups);

// A method's reachable share over time on a map: at each time of its completed runs' coverage
// rows, the median, quartiles, minimum and maximum over the runs that reached that time, each at
// its latest row.
struct CoverageBand {
    std::string method;
    std::string map;
    std::size_t runs = 0;
    struct Point {
        double time, median, min, max, lowerQuartile, upperQuartile;
    };
    std::vector<Point> points;
};
std::vector<CoverageBand> coverageBands(const std::vector<SweepRow>& rows,
                                        const SweepGroups& groups);

// Writes `text` whole at `path`: under the temporary name path + ".part" (whatever was left
// there replaced, never written through), renamed into place. Returns an empty string, or why
// it could not, and then neither file is left.
std::string writeWhole(const std::string& path, const std::string& text);
