#include "sweep/sweep_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A statistic for sweep.json: a number, or null for a time no run reached.
nlohmann::json statistic(double value) {
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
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
    std::string csv = "map,seed,start_x,start_y,start_deg";
    for (const RunMeasure& measure : runMeasures()) csv += "," + measure.column();
    csv += ",ended\n";
    for (const SweepRow& row : rows) {
        csv += csvField(row.map) + "," + csvField(row.seed);
        for (int i = 0; i < 3; ++i) csv += "," + (row.record ? row.record->startText(i) : "");
        for (const RunMeasure& measure : runMeasures()) {
            csv += ",";
            if (!row.record) continue;
            const std::optional<std::string> text = row.record->text(measure);
            if (text) csv += *text;
        }
        csv += "," + csvField(row.ended) + "\n";
    }
    return csv;
}

std::string sweepJson(const nlohmann::json& settings, const std::vector<SweepRow>& rows,
                      const std::vector<std::string>& maps) {
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const std::string& map : maps) {
        std::vector<const RunRecord*> completed;
        std::size_t runs = 0;
        for (const SweepRow& row : rows) {
            if (row.map != map) continue;
            ++runs;
            if (!row.failed()) completed.push_back(&*row.record);
        }
        nlohmann::ordered_json group;
        group["map"] = map;
        group["runs"] = runs;
        group["completed"] = completed.size();
        for (const RunMeasure& measure : runMeasures()) {
            std::vector<double> values;
            for (const RunRecord* record : completed)
                values.push_back(
                    record->value(measure).value_or(std::numeric_limits<double>::infinity()));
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
    return tables.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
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
    const std::string part = path + ".part";
    unlink(part.c_str());
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return part + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(part.c_str());
            return part + ": " + std::strerror(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 || rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(part.c_str());
        unlink(path.c_str());
        return path + ": " + std::strerror(error);
    }
    return "";
}
