#include "session/drive_file.h"

#include <cstring>
#include <sstream>

#include "image/printable_text.h"
#include "image/regular_file.h"
#include "session/decimal_seconds.h"
#include "world/robot_world.h"

namespace {

constexpr std::size_t MAX_LINE = 1000;
constexpr std::size_t MAX_FILE_BYTES = std::size_t(64) << 20;

// The whitespace-separated words of a line, up to a "#".
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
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

}  // namespace

DriveKeys DriveTimeline::keysAt(long long n, std::size_t& cursor) const {
    while (cursor < changes.size() && changes[cursor].step <= n) ++cursor;
    return cursor == 0 ? DriveKeys() : changes[cursor - 1].keys;
}

std::string stepOfTime(const std::string& text, long long& step) {
    DecimalSeconds time;
    const std::string problem = readDecimalSeconds(text, time);
    if (problem.empty()) step = time.firstStepFrom();
    return problem;
}

std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline) {
    timeline = DriveTimeline{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::string lastText;
    DecimalSeconds lastTime;
    int lastNumber = 0;
    DriveKeys keysBefore;
    const auto at = [&](const std::string& what) {
        return printableName(name) + ":" + std::to_string(number) + ": " + what;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (line.size() > MAX_LINE)
            return at("line longer than " + std::to_string(MAX_LINE) + " bytes");
        if (number == 1 && line.compare(0, 1, "#") == 0) timeline.header = line;
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        if (words.size() != 2)
            return at("expected a time and the keys held, as in \"1.5 uo\", not '" +
                      printableText(line) + "'");
        KeyChange change{};
        DecimalSeconds time;
        std::string problem = readDecimalSeconds(words[0], time);
        if (problem.empty()) problem = printableText(DriveKeys::parse(words[1], change.keys));
        if (!problem.empty()) return at(problem);
        change.step = time.firstStepFrom();
        if (!timeline.changes.empty() && time.before(lastTime))
            return at("time " + words[0] + " goes back before " + lastText);
        // Two changes within one step: the later one is what the step holds.
        if (!timeline.changes.empty() && change.step == timeline.changes.back().step) {
            timeline.changes.back() = change;
        } else {
            keysBefore = timeline.changes.empty() ? DriveKeys() : timeline.changes.back().keys;
            timeline.changes.push_back(change);
        }
        lastTime = time;
        lastText = words[0];
        lastNumber = number;
    }
    if (timeline.changes.empty())
        return printableName(name) + ": no timeline lines (\"TIME KEYS\", one a line)";
    timeline.endStep = timeline.changes.back().step;
    // The last line's time is where the run ends: its keys are held by no step.
    number = lastNumber;
    const DriveKeys lastKeys = timeline.changes.back().keys;
    const std::string fix = " (a later line or --seconds runs on)";
    if (timeline.endStep == 0)
        timeline.endWarning =
            at("the run ends at the last line's time, " + lastText + " s, before any step" + fix);
    else if (lastKeys != DriveKeys() && lastKeys != keysBefore)
        timeline.endWarning = at("the run ends at the last line's time, " + lastText +
                                 " s, so no step holds its keys" + fix);
    return "";
}

std::string readDriveFile(const std::string& path, DriveTimeline& timeline) {
    std::vector<unsigned char> bytes;
    const std::string reason = readRegularFile(path.c_str(), MAX_FILE_BYTES, "drive file", bytes);
    if (!reason.empty()) return printableName(path) + ": " + reason;
    return parseDriveTimeline(std::string(bytes.begin(), bytes.end()), path, timeline);
}
