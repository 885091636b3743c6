#include "sweep/sweep_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "image/output_file.h"
#include "session/run_outputs.h"

namespace {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A measure of the tables: its column's name and where a record keeps it (empty: not reached).
struct Measure {
    const char* name;
    std::optional<RunRecord::Number> (*of)(const RunRecord&);
};

#define MEASURE(column, member)                                                               \
    Measure {                                                                                 \
        column, [](const RunRecord& r) { return std::optional<RunRecord::Number>(r.member); } \
    }
#define REACHED(column, index)                                             \
    Measure {                                                              \
        column, [](const RunRecord& r) { return r.secondsToShare[index]; } \
    }

const Measure MEASURES[] = {MEASURE("steps", steps),
                            MEASURE("sim_seconds", simSeconds),
                            MEASURE("collisions", collisions),
                            MEASURE("cells_free", cellsFree),
                            MEASURE("cells_track", cellsTrack),
                            MEASURE("cells_obstacle", cellsObstacle),
                            MEASURE("free_seen_share", freeSeenShare),
                            MEASURE("reachable_cells", reachableCells),
                            MEASURE("reachable_seen_share", reachableSeenShare),
                            REACHED("seconds_to_0.5", 0),
                            REACHED("seconds_to_0.75", 1),
                            REACHED("seconds_to_0.9", 2),
                            MEASURE("wall_seconds", wallSeconds)};

#undef MEASURE
#undef REACHED

// The settings a run was given, as its summary has them: columns only where a run had any.
struct Setting {
    const char* name;
    std::string RunRecord::*member;
};
const Setting SETTINGS[] = {{"range_noise", &RunRecord::rangeNoise},
                            {"odometry_noise", &RunRecord::odometryNoise},
                            {"slip", &RunRecord::slip},
                            {"walls", &RunRecord::walls}};

bool hasSettings(const RunRecord& record) {
    for (const Setting& setting : SETTINGS)
        if (!(record.*setting.member).empty()) return true;
    return false;
}

// sweep.json's members for the settings of `record`, each after ",\n    ", as summary.json
// writes them.
std::string settingsJson(const RunRecord& record) {
    std::string json;
    if (!record.rangeNoise.empty()) {
        const std::size_t comma = record.rangeNoise.find(',');
        json += ",\n    \"noise\": {\"range\": [" + record.rangeNoise.substr(0, comma) + ", " +
                record.rangeNoise.substr(comma + 1) + "], \"odometry\": " + record.odometryNoise +
                ", \"slip\": " + record.slip + "}";
    }
    if (!record.walls.empty()) json += ",\n    \"walls\": " + jsonString(record.walls);
    return json;
}

}  // namespace

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string sweepCsv(const std::vector<SweepRow>& rows) {
    bool settings = false;
    for (const SweepRow& row : rows)
        settings = settings || (row.record && hasSettings(*row.record));
    std::string csv = "map,seed,start_x,start_y,start_deg";
    if (settings)
        for (const Setting& setting : SETTINGS) csv += std::string(",") + setting.name;
    for (const Measure& measure : MEASURES) csv += std::string(",") + measure.name;
    csv += ",ended\n";
    for (const SweepRow& row : rows) {
        csv += csvField(row.map) + "," + csvField(row.seed);
        for (int i = 0; i < 3; ++i) csv += "," + (row.record ? row.record->startText[i] : "");
        if (settings)
            for (const Setting& setting : SETTINGS)
                csv += "," + (row.record ? csvField((*row.record).*setting.member) : "");
        for (const Measure& measure : MEASURES) {
            csv += ",";
            if (!row.record) continue;
            const std::optional<RunRecord::Number> value = measure.of(*row.record);
            if (value) csv += value->text;
        }
        csv += "," + csvField(row.ended) + "\n";
    }
    return csv;
}

std::string sweepJson(const std::vector<SweepRow>& rows, const std::vector<std::string>& maps) {
    std::string json = "{\n";
    for (std::size_t m = 0; m < maps.size(); ++m) {
        std::vector<const RunRecord*> completed;
        std::size_t runs = 0;
        for (const SweepRow& row : rows) {
            if (row.map != maps[m]) continue;
            ++runs;
            if (!row.failed()) completed.push_back(&*row.record);
        }
        json += "  " + jsonString(maps[m]) + ": {\n    \"runs\": " + std::to_string(runs) +
                ",\n    \"completed\": " + std::to_string(completed.size());
        // The settings are the sweep's, the same for every run of it.
        for (const SweepRow& row : rows)
            if (row.map == maps[m] && row.record && hasSettings(*row.record)) {
                json += settingsJson(*row.record);
                break;
            }
        for (const Measure& measure : MEASURES) {
            std::vector<double> values;
            for (const RunRecord* record : completed) {
                const std::optional<RunRecord::Number> value = measure.of(*record);
                values.push_back(value ? value->value : std::numeric_limits<double>::infinity());
            }
            json += ",\n    " + jsonString(measure.name) + ": ";
            if (values.empty()) {
                json += "null";
                continue;
            }
            json += "{\"median\": " + jsonNumber(median(values)) +
                    ", \"min\": " + jsonNumber(*std::min_element(values.begin(), values.end())) +
                    ", \"max\": " + jsonNumber(*std::max_element(values.begin(), values.end())) +
                    "}";
        }
        json += std::string("\n  }") + (m + 1 < maps.size() ? "," : "") + "\n";
    }
    return json + "}\n";
}

std::vector<CoverageBand> coverageBands(const std::vector<SweepRow>& rows,
                                        const std::vector<std::string>& maps) {
    std::vector<CoverageBand> bands;
    for (const std::string& map : maps) {
        CoverageBand band;
        band.map = map;
        std::vector<const RunRecord*> runs;
        std::vector<double> times;
        for (const SweepRow& row : rows)
            if (row.map == map && !row.failed()) {
                runs.push_back(&*row.record);
                for (const auto& point : row.record->coverage) times.push_back(point.first);
            }
        band.runs = runs.size();
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        std::vector<std::size_t> at(runs.size(), 0);
        for (const double time : times) {
            std::vector<double> shares;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const auto& coverage = runs[r]->coverage;
                if (coverage.back().first < time) continue;
                while (at[r] + 1 < coverage.size() && coverage[at[r] + 1].first <= time) ++at[r];
                if (coverage[at[r]].first <= time) shares.push_back(coverage[at[r]].second);
            }
            if (shares.empty()) continue;
            band.points.push_back({time, median(shares),
                                   *std::min_element(shares.begin(), shares.end()),
                                   *std::max_element(shares.begin(), shares.end())});
        }
        bands.push_back(band);
    }
    return bands;
}

std::string writeWhole(const std::string& path, const std::string& text) {
    WholeFile file;
    if (!file.create(path, WholeFile::Temporary::PART) ||
        std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size() ||
        std::fflush(file.stream()) != 0)
        return file.temporaryPath() + ": " + std::strerror(errno);
    if (!file.putInPlace()) {
        const int error = errno;
        unlink(path.c_str());
        return path + ": " + std::strerror(error);
    }
    return "";
}
