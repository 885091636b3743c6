#include "sweep/run_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "image/printable_text.h"
#include "image/regular_file.h"

namespace {

// A JSON value of the runner's summary: a number or null (kept as text), a string, an array of
// numbers, or an object of them. Deeper nesting is not the runner's and is refused.
struct Value {
    enum Kind { NUMBER, STRING, NULL_VALUE, ARRAY, OBJECT } kind = NULL_VALUE;
    std::string text;  // a number as written, or a string's characters
    std::vector<Value> items;
    std::map<std::string, Value> members;
};

class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}

    std::string document(Value& value) {
        std::string problem = read(value, 0);
        if (problem.empty()) {
            space();
            if (at_ != text_.size()) problem = "text after the summary's end";
        }
        return problem;
    }

  private:
    // The summary's deepest value: a team's robot's start's numbers, in the robot, in robots, in
    // the summary (noise's range, in noise, nests less).
    static constexpr int MAX_DEPTH = 4;

    void space() {
        while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos)
            ++at_;
    }
    std::string where() const { return " at byte " + std::to_string(at_); }

    std::string read(Value& value, int depth) {
        if (depth > MAX_DEPTH) return "nested too deep" + where();
        space();
        if (at_ >= text_.size()) return "it ends early";
        const char c = text_[at_];
        if (c == '{') return object(value, depth);
        if (c == '[') return array(value, depth);
        if (c == '"') {
            value.kind = Value::STRING;
            return string(value.text);
        }
        if (text_.compare(at_, 4, "null") == 0) {
            at_ += 4;
            value.kind = Value::NULL_VALUE;
            return "";
        }
        const std::size_t begin = at_;
        while (at_ < text_.size() &&
               std::string("0123456789+-.eE").find(text_[at_]) != std::string::npos)
            ++at_;
        value.kind = Value::NUMBER;
        value.text = text_.substr(begin, at_ - begin);
        char* end = nullptr;
        errno = 0;
        const double number = value.text.empty() ? 0 : std::strtod(value.text.c_str(), &end);
        if (value.text.empty() || *end != '\0' || errno != 0 || !std::isfinite(number))
            return "not a value" + where();
        return "";
    }

    std::string string(std::string& out) {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\') {
                if (++at_ >= text_.size()) break;
                const char escaped = text_[at_];
                if (escaped == 'u') {
                    if (at_ + 4 >= text_.size()) break;
                    const long code = std::strtol(text_.substr(at_ + 1, 4).c_str(), nullptr, 16);
                    out += code < 0x80 ? char(code) : '?';
                    at_ += 4;
                } else {
                    out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
            } else {
                out += text_[at_];
            }
            ++at_;
        }
        if (at_ >= text_.size()) return "a string that never ends";
        ++at_;
        return "";
    }

    std::string array(Value& value, int depth) {
        value.kind = Value::ARRAY;
        ++at_;
        space();
        if (at_ < text_.size() && text_[at_] == ']') return ++at_, "";
        for (;;) {
            value.items.emplace_back();
            const std::string problem = read(value.items.back(), depth + 1);
            if (!problem.empty()) return problem;
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') return ++at_, "";
            return "',' or ']' missing" + where();
        }
    }

    std::string object(Value& value, int depth) {
        value.kind = Value::OBJECT;
        ++at_;
        space();
        if (at_ < text_.size() && text_[at_] == '}') return ++at_, "";
        for (;;) {
            space();
            if (at_ >= text_.size() || text_[at_] != '"') return "a member name missing" + where();
            std::string name;
            std::string problem = string(name);
            if (!problem.empty()) return problem;
            space();
            if (at_ >= text_.size() || text_[at_] != ':') return "':' missing" + where();
            ++at_;
            problem = read(value.members[name], depth + 1);
            if (!problem.empty()) return problem;
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') return ++at_, "";
            return "',' or '}' missing" + where();
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

std::string number(const Value& object, const char* name, RunRecord::Number& out) {
    const auto found = object.members.find(name);
    if (found == object.members.end()) return std::string("no member '") + name + "'";
    if (found->second.kind != Value::NUMBER)
        return std::string("member '") + name + "' is not a number";
    out.text = found->second.text;
    out.value = std::strtod(out.text.c_str(), nullptr);
    return "";
}

// The members "noise" and "walls", which a run has only when it was given them.
std::string readRealism(const Value& summary, RunRecord& record) {
    const auto noise = summary.members.find("noise");
    if (noise != summary.members.end()) {
        const Value& n = noise->second;
        const auto range = n.members.find("range");
        RunRecord::Number odometry, slip;
        if (n.kind != Value::OBJECT || range == n.members.end() ||
            range->second.kind != Value::ARRAY || range->second.items.size() != 2 ||
            range->second.items[0].kind != Value::NUMBER ||
            range->second.items[1].kind != Value::NUMBER ||
            !number(n, "odometry", odometry).empty() || !number(n, "slip", slip).empty())
            return "member 'noise' is not {\"range\": [sigma, proportional], \"odometry\": sigma, "
                   "\"slip\": sigma}";
        record.rangeNoise = range->second.items[0].text + "," + range->second.items[1].text;
        record.odometryNoise = odometry.text;
        record.slip = slip.text;
    }
    const auto walls = summary.members.find("walls");
    if (walls != summary.members.end()) {
        if (walls->second.kind != Value::STRING) return "member 'walls' is not a string";
        record.walls = walls->second.text;
    }
    return "";
}

std::string readText(const std::string& path, std::size_t limit, std::string& text) {
    std::vector<unsigned char> bytes;
    const std::string problem = readRegularFile(path.c_str(), limit, "longer than a run's", bytes);
    text.assign(bytes.begin(), bytes.end());
    return problem;
}

std::string readSummary(const std::string& path, RunRecord& record) {
    std::string text;
    std::string problem = readText(path, MAX_SUMMARY_BYTES, text);
    if (!problem.empty()) return problem;
    Value summary;
    problem = Reader(text).document(summary);
    if (!problem.empty()) return problem;
    if (summary.kind != Value::OBJECT) return "not an object";
    const std::pair<const char*, RunRecord::Number*> numbers[] = {
        {"seed", nullptr},
        {"steps", &record.steps},
        {"sim_seconds", &record.simSeconds},
        {"collisions", &record.collisions},
        {"cells_free", &record.cellsFree},
        {"cells_track", &record.cellsTrack},
        {"cells_obstacle", &record.cellsObstacle},
        {"free_seen_share", &record.freeSeenShare},
        {"reachable_cells", &record.reachableCells},
        {"reachable_seen_share", &record.reachableSeenShare},
        {"wall_seconds", &record.wallSeconds}};
    for (const auto& [name, out] : numbers) {
        RunRecord::Number value;
        problem = number(summary, name, out != nullptr ? *out : value);
        if (!problem.empty()) return problem;
        if (out == nullptr) record.seed = value.text;
    }
    const auto start = summary.members.find("start");
    if (start == summary.members.end() || start->second.kind != Value::ARRAY ||
        start->second.items.size() != 3)
        return "member 'start' is not [x, y, deg]";
    for (int i = 0; i < 3; ++i) {
        const Value& item = start->second.items[i];
        if (item.kind != Value::NUMBER) return "member 'start' is not [x, y, deg]";
        record.startText[i] = item.text;
        record.start[i] = std::strtod(item.text.c_str(), nullptr);
    }
    const auto times = summary.members.find("seconds_to_share");
    if (times == summary.members.end() || times->second.kind != Value::OBJECT)
        return "member 'seconds_to_share' is not an object";
    for (std::size_t i = 0; i < SHARE_MARK_COUNT; ++i) {
        const auto time = times->second.members.find(SHARE_MARKS[i].name);
        if (time == times->second.members.end())
            return std::string("seconds_to_share has no '") + SHARE_MARKS[i].name + "'";
        if (time->second.kind == Value::NULL_VALUE) continue;
        if (time->second.kind != Value::NUMBER)
            return std::string("seconds_to_share '") + SHARE_MARKS[i].name + "' is not a number";
        record.secondsToShare[i] =
            RunRecord::Number{time->second.text, std::strtod(time->second.text.c_str(), nullptr)};
    }
    problem = readRealism(summary, record);
    if (!problem.empty()) return problem;
    const auto ended = summary.members.find("ended");
    if (ended == summary.members.end() || ended->second.kind != Value::STRING)
        return "member 'ended' is not a string";
    record.ended = ended->second.text;
    return "";
}

constexpr const char* COVERAGE_HEADER =
    "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share";

std::string readCoverage(const std::string& path, RunRecord& record) {
    std::string text;
    std::string problem = readText(path, MAX_COVERAGE_BYTES, text);
    if (!problem.empty()) return problem;
    std::size_t at = 0;
    int line = 0;
    // A team's file has a column a robot after the team's.
    std::size_t columns = 6;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return "line " + std::to_string(line + 1) + " is cut short";
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        if (++line == 1) {
            const std::string header = COVERAGE_HEADER;
            const std::string team = header + ",robot_1_seen_share";
            if (row != header && row.compare(0, team.size(), team) != 0)
                return "line 1 is not the header " + header;
            columns += std::size_t(std::count(row.begin() + long(header.size()), row.end(), ','));
            continue;
        }
        std::vector<double> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = row.find(',', from);
            const std::string field = row.substr(from, comma - from);
            char* stop = nullptr;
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
        if (!record.coverage.empty() && fields[0] < record.coverage.back().first)
            return "line " + std::to_string(line) + ": time goes back";
        record.coverage.emplace_back(fields[0], fields[5]);
    }
    if (record.coverage.empty()) return "no rows";
    return "";
}

}  // namespace

std::string readRunFolder(const std::string& folder, RunRecord& record) {
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    struct stat info {};
    for (const char* name : {"summary.json", "coverage.csv"})
        if (stat((base + name).c_str(), &info) != 0) return std::string("no ") + name;
    std::string problem = readSummary(base + "summary.json", record);
    if (!problem.empty()) return "summary.json: " + problem;
    problem = readCoverage(base + "coverage.csv", record);
    if (!problem.empty()) return "coverage.csv: " + problem;
    return "";
}
