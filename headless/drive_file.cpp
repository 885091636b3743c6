/*
 * Turns the text of a drive timeline into key changes in step order and answers which keys a step
 * holds. readDriveFile loads the bytes and hands them to parseDriveTimeline, which splits each
 * line into a time and a word of keys, places the time on a step through stepOfTime and checks it
 * against the line before. keysAt relies on the order this leaves. Problems come back as text,
 * empty for success; a refused timeline can be left half filled, with endStep still 0.
 */
#include "headless/drive_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "headless/printable_text.h"
#include "world/robot_world.h"

namespace {

// Times up to a thousand million seconds (over 31 years of simulated time).
constexpr std::size_t MAX_WHOLE_DIGITS = 9;
constexpr std::size_t MAX_LINE = 1000;
constexpr long MAX_FILE_BYTES = 64L << 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whitespace-separated words of a line, up to a "#".
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        // A "#" ends the line even inside a word: "1.5 uo#x" gives "1.5" and "uo".
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A time as written: whole seconds and the decimals without trailing zeros, so that two times
// compare exactly, whole seconds first, then the decimals as text.
struct DecimalTime {
    long long whole = 0;
    std::string fraction;
    std::string problem;

    bool before(const DecimalTime& other) const {
        // Decimals line up from the point, so text order is number order: "35" comes before "4" as
        // 0.35 before 0.4. Without trailing zeros, 0.5 and 0.50 are equal.
        return whole != other.whole ? whole < other.whole : fraction < other.fraction;
    }
};

DecimalTime decimalTime(const std::string& text) {
    DecimalTime time;
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    bool digits = !whole.empty() && (point == std::string::npos || !fraction.empty());
    for (const char c : whole + fraction) digits = digits && isDigit(c);
    if (!digits) {
        time.problem = "bad time '" + printableText(text) + "' (seconds, as in 12 or 0.35)";
        return time;
    }
    // Leading zeros don't count towards the limit. Nine digits at most keep std::stoll and the
    // later product with 100 from overflowing.
    const std::size_t first = whole.find_first_not_of('0');
    if (first != std::string::npos && whole.size() - first > MAX_WHOLE_DIGITS) {
        time.problem = "time '" + printableText(text) + "' is too large";
        return time;
    }
    time.whole = std::stoll(whole);
    // For all zeros or no decimals the search gives npos, and npos + 1 wraps to 0, so everything
    // is erased.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    time.fraction = fraction;
    return time;
}

}  // namespace

// The cursor starts at 0 and only moves forward, so a smaller n later would get keys from too far
// on. With changes at steps 100 and 250, n = 180 leaves it at 1 and returns the keys of step 100.
DriveKeys DriveTimeline::keysAt(long long n, std::size_t& cursor) const {
    while (cursor < changes.size() && changes[cursor].step <= n) ++cursor;
    return cursor == 0 ? DriveKeys() : changes[cursor - 1].keys;
}

std::string stepOfTime(const std::string& text, long long& step) {
    const DecimalTime time = decimalTime(text);
    if (!time.problem.empty()) return time.problem;
    // ceil(time x 100): the whole seconds and the first two decimals make whole steps; any
    // further digit (the trailing zeros are gone) reaches into the next step.
    static_assert(STEPS_PER_SECOND == 100, "a step is a hundredth: two decimals");
    // Whole numbers throughout, so nothing is rounded: "0.035" gives 0 + 0 + 3, and 1 more for the
    // third decimal, step 4.
    step = time.whole * STEPS_PER_SECOND;
    if (time.fraction.size() >= 1) step += (time.fraction[0] - '0') * 10;
    if (time.fraction.size() >= 2) step += time.fraction[1] - '0';
    if (time.fraction.size() > 2) ++step;
    return "";
}

std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline) {
    timeline = DriveTimeline{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::string lastText;
    DecimalTime lastTime;
    const auto at = [&](const std::string& what) {
        return name + ":" + std::to_string(number) + ": " + what;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (line.size() > MAX_LINE)
            return at("line longer than " + std::to_string(MAX_LINE) + " bytes");
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        if (words.size() != 2)
            return at("expected a time and the keys held, as in \"1.5 uo\", not '" +
                      printableText(line) + "'");
        KeyChange change{};
        std::string problem = stepOfTime(words[0], change.step);
        if (problem.empty()) problem = printableText(DriveKeys::parse(words[1], change.keys));
        if (!problem.empty()) return at(problem);
        // The order is checked on the times as written, as steps would hide a slip: 1.004 and then
        // 1.001 both give step 101. Equal times are allowed.
        const DecimalTime time = decimalTime(words[0]);
        if (!timeline.changes.empty() && time.before(lastTime))
            return at("time " + words[0] + " goes back before " + lastText);
        // Two changes within one step: the later one is what the step holds.
        if (!timeline.changes.empty() && change.step == timeline.changes.back().step)
            timeline.changes.back() = change;
        else
            timeline.changes.push_back(change);
        lastTime = time;
        lastText = words[0];
    }
    // Blank lines and comments alone are refused, so back() below has a change to read.
    if (timeline.changes.empty()) return name + ": no timeline lines (\"TIME KEYS\", one a line)";
    timeline.endStep = timeline.changes.back().step;
    return "";
}

std::string readDriveFile(const std::string& path, DriveTimeline& timeline) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return path + ": " + std::strerror(errno);
    std::string text;
    char buffer[65536];
    std::size_t n;
    // The size is checked after each block, so a huge file is given up soon after the limit
    // instead of being read whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
        if (long(text.size()) > MAX_FILE_BYTES) {
            std::fclose(file);
            return path + ": larger than " + std::to_string(MAX_FILE_BYTES >> 20) + " MiB";
        }
    }
    // fread returns 0 at the end and on an error alike, so ferror tells them apart; errno is kept
    // because fclose may change it.
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed) return path + ": " + std::strerror(error);
    return parseDriveTimeline(text, path, timeline);
}
