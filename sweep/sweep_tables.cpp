/*
 * Turns the rows of a sweep into its result tables: CSV text with a line per run, JSON text with
 * statistics per method and map, and the points of coverage curves over time. groupRuns picks the
 * rows of one method on one map, and both the JSON and the curves are built from the groups it
 * returns. Those groups hold pointers into the caller's rows, so the rows must stay alive and
 * unmoved while a group is in use. The builders keep no state between calls and touch no files;
 * writeWhole is the separate step that puts finished text on disk.
 */
#include "sweep/sweep_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "image/output_file.h"
#include "sweep/comparison.h"
#include "sweep/statistics.h"

GroupRuns groupRuns(const std::vector<SweepRow>& rows, const std::string& method,
                    const std::string& map) {
    GroupRuns group;
    for (const SweepRow& row : rows) {
        if (row.method != method || row.map != map) continue;
        ++group.runs;
        // failed() is also true for a row without a record, so the dereference here always finds
        // one. The pointer refers to the record inside `rows`, not to a copy.
        if (!row.failed()) group.completed.push_back(&*row.record);
    }
    return group;
}

// Quotes inside a quoted field are doubled: the text a"b,c comes out as "a""b,c".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

namespace {

// A statistic for sweep.json: a number, or null for a time no run reached.
nlohmann::json statistic(double value) {
    // JSON has no infinity, which is what sweepJson puts in for a share that was never reached.
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
}

// The settings a run was given that its summary records: columns only where a run had any.
struct Setting {
    const char* name;
    // Gives the setting's text for a run; an empty text counts as the run not having had the
    // setting.
    std::string (*of)(const RunRecord&);
};
// The order here is the order of the columns: sweepCsv walks this table for the header and again
// for each row.
const Setting SETTINGS[] = {
    {"range_noise", [](const RunRecord& r) { return r.noiseText(NOISE_RANGE); }},
    {"odometry_noise", [](const RunRecord& r) { return r.noiseText(NOISE_ODOMETRY); }},
    {"slip", [](const RunRecord& r) { return r.noiseText(NOISE_SLIP); }},
    {"walls", [](const RunRecord& r) { return r.wallsText(); }}};

bool hasSettings(const RunRecord& record) {
    for (const Setting& setting : SETTINGS)
        if (!setting.of(record).empty()) return true;
    return false;
}

// The largest team among the records: 1 for robots alone.
int largestTeam(const std::vector<const RunRecord*>& records) {
    // Starting from 1 makes an empty list count as robots alone, so a group with no completed run
    // gets no robots member.
    int robots = 1;
    for (const RunRecord* record : records) robots = std::max(robots, record->robots());
    return robots;
}

// The measures of the tables for teams of up to `robots`: a robot alone's, then a team's.
std::vector<RunMeasure> tableMeasures(int robots) {
    std::vector<RunMeasure> measures = runMeasures();
    const std::vector<RunMeasure> team = teamMeasures(robots);
    measures.insert(measures.end(), team.begin(), team.end());
    return measures;
}

}  // namespace

// Works in two passes: the first looks at all rows to decide which optional columns exist, the
// second writes the rows. The conditions in the header and in the row loop must stay the same and
// in the same order, or values slide under the wrong column names.
std::string sweepCsv(const std::vector<SweepRow>& rows) {
    bool settings = false;
    bool named = false;
    for (const SweepRow& row : rows) {
        settings = settings || (row.record && hasSettings(*row.record));
        named = named || !row.method.empty();
    }
    // A team's sweep has its robots beside the settings, and the team's measures after the rest.
    std::vector<const RunRecord*> records;
    for (const SweepRow& row : rows)
        if (row.record) records.push_back(&*row.record);
    const int robots = largestTeam(records);
    const std::vector<RunMeasure> measures = tableMeasures(robots);
    std::string csv = named ? "method," : "";
    csv += "map,seed,start_x,start_y,start_deg";
    if (settings)
        for (const Setting& setting : SETTINGS) csv += std::string(",") + setting.name;
    if (robots > 1) csv += std::string(",") + summaryName(SummaryMember::ROBOTS);
    for (const RunMeasure& measure : measures) csv += "," + measure.column();
    csv += ",ended\n";
    for (const SweepRow& row : rows) {
        if (named) csv += csvField(row.method) + ",";
        csv += csvField(row.map) + "," + csvField(row.seed);
        // A row without a record still writes its commas, so its cells are empty but the later
        // columns stay aligned.
        for (int i = 0; i < 3; ++i) csv += "," + (row.record ? row.record->startText(i) : "");
        if (settings)
            for (const Setting& setting : SETTINGS)
                csv += "," + (row.record ? csvField(setting.of(*row.record)) : "");
        if (robots > 1) csv += "," + (row.record ? std::to_string(row.record->robots()) : "");
        for (const RunMeasure& measure : measures) {
            csv += ",";
            // The comma is already written, so skipping here leaves an empty cell, not a missing
            // one.
            if (!row.record) continue;
            const std::optional<std::string> text = row.record->text(measure);
            if (text) csv += *text;
        }
        csv += "," + csvField(row.ended) + "\n";
    }
    return csv;
}

std::string sweepJson(const nlohmann::json& settings, const std::vector<SweepRow>& rows,
                      const SweepGroups& sweepGroups) {
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const std::string& method : sweepGroups.methods)
        for (const std::string& map : sweepGroups.maps) {
            const GroupRuns runs = groupRuns(rows, method, map);
            nlohmann::ordered_json group;
            if (!method.empty()) group["method"] = method;
            group["map"] = map;
            group["runs"] = runs.runs;
            group["completed"] = runs.completed.size();
            // The settings are the sweep's, the same for every run of it, as its summaries have
            // them.
            for (const SweepRow& row : rows)
                if (row.method == method && row.map == map && row.record &&
                    hasSettings(*row.record)) {
                    // Any row with a record will do, even one whose run did not complete; the
                    // first with settings is taken and the search ends.
                    for (const SummaryMember member :
                         {SummaryMember::NOISE, SummaryMember::WALLS}) {
                        const auto value = row.record->summary.find(summaryName(member));
                        if (value != row.record->summary.end())
                            group[summaryName(member)] =
                                nlohmann::ordered_json::parse(value->dump());
                    }
                    break;
                }
            const int robots = largestTeam(runs.completed);
            if (robots > 1) group[summaryName(SummaryMember::ROBOTS)] = robots;
            for (const RunMeasure& measure : tableMeasures(robots)) {
                std::vector<double> values;
                for (const RunRecord* record : runs.completed) {
                    // For example, times of 10 and 20 and one run that never got there give the
                    // values 10, 20 and infinity: median 20, min 10, max null.
                    const std::optional<double> value = record->value(measure);
                    // A share never reached is later than any reached; a member a run has not
                    // is left out.
                    if (value || measure.member == SummaryMember::SECONDS_TO_SHARE)
                        values.push_back(value.value_or(std::numeric_limits<double>::infinity()));
                }
                // Indexing creates the member at once, so a measure without values is still
                // listed, as null. The check that follows also keeps min_element from being
                // dereferenced on an empty range.
                nlohmann::ordered_json& stats = group[measure.column()];
                if (values.empty()) continue;
                stats["median"] = statistic(median(values));
                stats["min"] = statistic(*std::min_element(values.begin(), values.end()));
                stats["max"] = statistic(*std::max_element(values.begin(), values.end()));
            }
            groups.push_back(group);
        }
    nlohmann::ordered_json tables;
    tables["settings"] = settings;
    tables["maps"] = groups;
    if (sweepGroups.named()) tables["pairs"] = pairsJson(compareMethods(rows, sweepGroups));
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // instead.
    return tables.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Merges the row times of a group's completed runs into one ascending list and walks it once. With
// rows at 0 and 10 in one run and 0, 5 and 20 in another, the times are 0, 5, 10 and 20: at 5 the
// first run still counts with its row at 0, and at 20 only the second run is left.
std::vector<CoverageBand> coverageBands(const std::vector<SweepRow>& rows,
                                        const SweepGroups& groups) {
    std::vector<CoverageBand> bands;
    for (const std::string& method : groups.methods)
        for (const std::string& map : groups.maps) {
            CoverageBand band;
            band.method = method;
            band.map = map;
            const std::vector<const RunRecord*> runs = groupRuns(rows, method, map).completed;
            std::vector<double> times;
            for (const RunRecord* run : runs)
                for (const auto& point : run->coverage) times.push_back(point.first);
            band.runs = runs.size();
            std::sort(times.begin(), times.end());
            // unique drops only neighbouring duplicates, hence the sort before it; without this,
            // runs sharing a time would give repeated points.
            times.erase(std::unique(times.begin(), times.end()), times.end());
            // Each run's current row. It only moves forward, which relies on the times ascending
            // here and within each run's coverage.
            std::vector<std::size_t> at(runs.size(), 0);
            for (const double time : times) {
                std::vector<double> shares;
                for (std::size_t r = 0; r < runs.size(); ++r) {
                    const auto& coverage = runs[r]->coverage;
                    // A run that has ended drops out and its last share is not carried on. back()
                    // needs every completed run to have at least one coverage row.
                    if (coverage.back().first < time) continue;
                    // Stops at the last row not later than `time`, so of several rows with the
                    // same time the last one counts.
                    while (at[r] + 1 < coverage.size() && coverage[at[r] + 1].first <= time)
                        ++at[r];
                    // False while the run's first row is still ahead; such a run adds nothing at
                    // this time.
                    if (coverage[at[r]].first <= time) shares.push_back(coverage[at[r]].second);
                }
                if (shares.empty()) continue;
                // The values follow the order of Point's members: time, median, min, max, then the
                // lower and upper quartiles.
                band.points.push_back({time, median(shares),
                                       *std::min_element(shares.begin(), shares.end()),
                                       *std::max_element(shares.begin(), shares.end()),
                                       quantile(shares, 0.25), quantile(shares, 0.75)});
            }
            bands.push_back(band);
        }
    return bands;
}

std::string writeWhole(const std::string& path, const std::string& text) {
    WholeFile file;
    // The chain stops at the first failure, so the stream is used only once create has succeeded.
    // Flushing before the rename brings out write errors that buffering would otherwise hide until
    // later.
    if (!file.create(path, WholeFile::Temporary::PART) ||
        std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size() ||
        std::fflush(file.stream()) != 0)
        return file.temporaryPath() + ": " + std::strerror(errno);
    if (!file.putInPlace()) {
        // Saved first because unlink may overwrite errno, and the message must give the reason
        // putInPlace failed.
        const int error = errno;
        unlink(path.c_str());
        return path + ": " + std::strerror(error);
    }
    return "";
}
