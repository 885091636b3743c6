/*
 * Turns a run folder's two files into a RunRecord and picks single numbers out of it for tables.
 * The summary has to be read before the coverage, since the number of robots it lists decides the
 * header and the column count expected of the coverage rows. After that a RunMeasure works as an
 * address: column() gives its heading, while text() and value() both look it up through valueOf,
 * so that the printed and the numeric form come from the same JSON value.
 */
#include "sweep/run_record.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "image/printable_text.h"
#include "image/regular_file.h"

std::string RunMeasure::column() const {
    if (member == SummaryMember::ROBOTS)
        return "robot_" + std::to_string(robot) + "_" + ROBOT_FORMS[std::size_t(part)].name;
    if (member == SummaryMember::SECONDS_TO_SHARE)
        return std::string("seconds_to_") + SHARE_MARKS[std::size_t(mark)].name;
    return summaryName(member);
}

// Built on the first call and kept for the program's life, so callers may hold on to the
// reference.
const std::vector<RunMeasure>& runMeasures() {
    static const std::vector<RunMeasure> measures = [] {
        std::vector<RunMeasure> all;
        for (const SummaryMember member :
             {SummaryMember::STEPS, SummaryMember::SIM_SECONDS, SummaryMember::COLLISIONS,
              SummaryMember::PATH_LENGTH, SummaryMember::CELLS_FREE, SummaryMember::CELLS_TRACK,
              SummaryMember::CELLS_OBSTACLE, SummaryMember::FREE_SEEN_SHARE,
              SummaryMember::REACHABLE_CELLS, SummaryMember::REACHABLE_SEEN_SHARE,
              SummaryMember::SECONDS_TO_SHARE, SummaryMember::WALL_SECONDS}) {
            if (member != SummaryMember::SECONDS_TO_SHARE) {
                all.push_back({member});
                continue;
            }
            // One measure for each share mark: two marks would give two adjacent columns in place
            // of the one member.
            for (std::size_t mark = 0; mark < SHARE_MARKS.size(); ++mark)
                all.push_back({member, int(mark)});
        }
        return all;
    }();
    return measures;
}

std::vector<RunMeasure> teamMeasures(int robots) {
    std::vector<RunMeasure> measures;
    if (robots < 2) return measures;
    measures.push_back({SummaryMember::OVERLAP});
    // Index 0 of ROBOT_FORMS is left out whatever its kind, and of the rest only counts and
    // decimals stay. With k such parts, a team of 3 gives 1 + 3k measures.
    for (int robot = 1; robot <= robots; ++robot)
        for (std::size_t part = 1; part < ROBOT_FORMS.size(); ++part)
            if (ROBOT_FORMS[part].kind == SummaryKind::COUNT ||
                ROBOT_FORMS[part].kind == SummaryKind::DECIMAL)
                measures.push_back({SummaryMember::ROBOTS, -1, robot, int(part)});
    return measures;
}

namespace {

// A null that lives as long as the program, so that valueOf can return a reference to it just as
// it does to a part of the summary.
const nlohmann::json NONE;

// The JSON value of `measure` in `summary`: a member, one share's time (null if never) or a
// robot's member; null where the summary has none.
const nlohmann::json& valueOf(const nlohmann::json& summary, const RunMeasure& measure) {
    const auto member = summary.find(summaryName(measure.member));
    if (member == summary.end()) return NONE;
    if (measure.member == SummaryMember::ROBOTS) {
        // Robots count from 1 and the array from 0: in a team of 2, robot 2 is element 1 and robot
        // 3 has none. A ROBOTS measure needs its robot set, as the default 0 would wrap below and
        // make at() throw.
        if (std::size_t(measure.robot) > member->size()) return NONE;
        return member->at(std::size_t(measure.robot - 1))
            .at(ROBOT_FORMS[std::size_t(measure.part)].name);
    }
    if (measure.member != SummaryMember::SECONDS_TO_SHARE) return *member;
    return member->at(SHARE_MARKS[std::size_t(measure.mark)].name);
}

}  // namespace

std::optional<std::string> RunRecord::text(const RunMeasure& measure) const {
    const nlohmann::json& value = valueOf(summary, measure);
    if (value.is_null()) return std::nullopt;
    if (measure.member == SummaryMember::ROBOTS)
        return formValueText(ROBOT_FORMS[std::size_t(measure.part)], value);
    // The value is one time from inside the member, so it is written here with the decimals of the
    // member as a whole.
    if (measure.member == SummaryMember::SECONDS_TO_SHARE)
        return decimalText(value.get<double>(), summaryForm(measure.member).decimals);
    return summaryValueText(measure.member, value);
}

std::optional<double> RunRecord::value(const RunMeasure& measure) const {
    const nlohmann::json& value = valueOf(summary, measure);
    if (value.is_null()) return std::nullopt;
    return value.get<double>();
}

int RunRecord::robots() const {
    const auto team = summary.find(summaryName(SummaryMember::ROBOTS));
    return team == summary.end() ? 1 : int(team->size());
}

std::string RunRecord::startText(int i) const {
    return decimalText(
        summary.at(summaryName(SummaryMember::START)).at(std::size_t(i)).get<double>(),
        summaryForm(SummaryMember::START).decimals);
}

std::string RunRecord::seed() const {
    return summaryValueText(SummaryMember::SEED, summary.at(summaryName(SummaryMember::SEED)));
}

std::string RunRecord::ended() const {
    return summary.at(summaryName(SummaryMember::ENDED)).get<std::string>();
}

std::string RunRecord::noiseText(const char* part) const {
    const auto noise = summary.find(summaryName(SummaryMember::NOISE));
    if (noise == summary.end()) return "";
    const auto text = [](const nlohmann::json& number) {
        return decimalText(number.get<double>(), summaryForm(SummaryMember::NOISE).decimals);
    };
    const nlohmann::json& value = noise->at(part);
    // A pair is joined without a space, in the array's order: two numbers written as 0.02 and 0.01
    // give "0.02,0.01".
    return value.is_array() ? text(value[0]) + "," + text(value[1]) : text(value);
}

std::string RunRecord::wallsText() const {
    const auto walls = summary.find(summaryName(SummaryMember::WALLS));
    return walls == summary.end() ? "" : walls->get<std::string>();
}

namespace {

std::string readText(const std::string& path, std::size_t limit, std::string& text) {
    std::vector<unsigned char> bytes;
    const std::string problem = readRegularFile(path.c_str(), limit, "longer than a run's", bytes);
    text.assign(bytes.begin(), bytes.end());
    return problem;
}

// `record` must come with its summary read and its coverage empty: rows are appended, and the
// first would otherwise be compared with an older last time.
std::string readCoverage(const std::string& path, RunRecord& record) {
    std::string text;
    std::string problem = readText(path, MAX_COVERAGE_BYTES, text);
    if (!problem.empty()) return problem;
    // A team's file has a column a robot after the team's.
    const int team = record.robots();
    const std::string header = coverageHeader(team);
    const std::size_t columns = coverageColumnCount(team);
    std::size_t at = 0;
    int line = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Every line must end in a newline, the last one too, so a file cut off in the middle of a
        // row is refused even where the piece left would parse.
        if (end == std::string::npos) return "line " + std::to_string(line + 1) + " is cut short";
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        if (++line == 1) {
            if (row != header) return "line 1 is not the header " + header;
            continue;
        }
        std::vector<double> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = row.find(',', from);
            const std::string field = row.substr(from, comma - from);
            char* stop = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so it is reset
            // for each field. strtod also takes "inf" and "nan", which isfinite then refuses, and
            // `stop` catches a tail as in "1.5x".
            errno = 0;
            const double value = std::strtod(field.c_str(), &stop);
            if (field.empty() || *stop != '\0' || errno != 0 || !std::isfinite(value))
                return "line " + std::to_string(line) + ": '" + printableText(field) +
                       "' is not a number";
            fields.push_back(value);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (fields.size() != columns)
            return "line " + std::to_string(line) + " has not " + std::to_string(columns) +
                   " fields";
        const double time = fields[coverageIndex(CoverageColumn::TIME)];
        // Equal times pass and only a step back is refused: after 3.0, another 3.0 is kept and 2.5
        // is not.
        if (!record.coverage.empty() && time < record.coverage.back().first)
            return "line " + std::to_string(line) + ": time goes back";
        record.coverage.emplace_back(time,
                                     fields[coverageIndex(CoverageColumn::REACHABLE_SEEN_SHARE)]);
    }
    if (record.coverage.empty()) return "no rows";
    return "";
}

}  // namespace

std::string readRunFolder(const std::string& folder, RunRecord& record) {
    // An empty folder stays empty, which makes the paths relative to the working directory; adding
    // the slash would point them at the root.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    struct stat info {};
    // Both files are looked for before either is read, so a missing coverage file is reported even
    // where the summary is damaged.
    for (const char* name : {SUMMARY_OUTPUT, COVERAGE_OUTPUT})
        if (stat((base + name).c_str(), &info) != 0) return std::string("no ") + name;
    std::string text;
    std::string problem = readText(base + SUMMARY_OUTPUT, MAX_SUMMARY_BYTES, text);
    if (problem.empty()) problem = readSummaryText(text, record.summary);
    if (!problem.empty()) return std::string(SUMMARY_OUTPUT) + ": " + problem;
    problem = readCoverage(base + COVERAGE_OUTPUT, record);
    if (!problem.empty()) return std::string(COVERAGE_OUTPUT) + ": " + problem;
    return "";
}
