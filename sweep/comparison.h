#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sweep/sweep_tables.h"

// Named methods side by side: each method's measures on each map, and for every two methods how
// they did start by start. comparison.md and comparison.csv are two views of it.

// A measure set side by side: its columns in comparison.csv (NAME_median, NAME_q1, NAME_q3, and
// for a time NAME_reached), its table's title in comparison.md and the decimals shown there.
struct ComparedMeasure {
    RunMeasure measure;
    const char* title;
    int decimals;
    bool time() const { return measure.member == SummaryMember::SECONDS_TO_SHARE; }
};
// The final reachable share, seconds_to_0.9, the path length and the collisions, in their order.
const std::vector<ComparedMeasure>& comparedMeasures();

// A method's runs on a map: how many, how many completed, and over the completed ones each
// compared measure's median and quartiles (a time never reached counting as later than any, so
// infinite where that many never got there) and, for a time, how many got there.
struct MethodOnMap {
    std::string method;
    std::string map;
    std::size_t runs = 0;
    std::size_t completed = 0;
    struct Statistics {
        double median, lowerQuartile, upperQuartile;
        std::size_t reached;
    };
    std::vector<Statistics> measures;  // in comparedMeasures' order; empty when none completed
};

// Two methods on a map (or on every map, `map` empty), start by start (a seed draws the same
// start for each): of the starts either ran, those both completed, and on those how often the
// first saw more of the reachable floor by the end, less, or as much, with the sign test's p.
struct PairedStarts {
    std::string first, second, map;
    std::size_t starts = 0, compared = 0, ahead = 0, behind = 0, ties = 0;
    double p = 1;
};

struct Comparison {
    SweepGroups groups;
    std::vector<MethodOnMap> methods;  // method by method, map by map
    std::vector<PairedStarts> pairs;   // each two methods in their order, map by map, then all
};

Comparison compareMethods(const std::vector<SweepRow>& rows, const SweepGroups& groups);

// comparison.md: how the runs were made (from the sweep's `settings`, or that they are not
// recorded: null), a table a measure, methods down and maps across, then the paired starts.
std::string comparisonMarkdown(const Comparison& comparison, const nlohmann::json& settings);
// comparison.csv: a row a method and map, with the measures' columns.
std::string comparisonCsv(const Comparison& comparison);
// The paired starts as sweep.json lists them.
nlohmann::ordered_json pairsJson(const Comparison& comparison);
