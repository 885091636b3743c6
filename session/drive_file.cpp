/*
 * Turns the lines of a drive file into the keys each robot holds at a given step, and formats such
 * lines for writing. parseDriveTimeline and readDriveFile both clear the timeline, get a stream
 * and hand it to take, which reads it through once for errors, end step and number of changes,
 * then seeks back to the start. keysAt later draws changes from the second reading through
 * nextChange, one ahead of need. Both readings go through parseLine, so they accept the same
 * lines. A failure in the second reading stops it and shows up only in problem().
 */
#include "session/drive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "image/printable_text.h"
#include "image/regular_file.h"
#include "session/decimal_seconds.h"
#include "world/robot_world.h"

namespace {

constexpr std::size_t MAX_LINE = 1000;

// The whitespace-separated words of a line, up to a "#".
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == '#') break;
        // A carriage return separates words too, so lines ending in CR LF read like the others.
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

enum class LineRead { LINE, END, TOO_LONG, FAILED };

// The next line of `file`, without its newline, into `line`; a last line without one is a line
// too. Never more than MAX_LINE + 1 bytes are kept.
LineRead readLine(std::FILE* file, std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        const int c = getc_unlocked(file);
        // Bytes before the end of file make a last line; the call after it meets the end again
        // with nothing read and returns END.
        if (c == EOF)
            return std::ferror(file) ? LineRead::FAILED : any ? LineRead::LINE : LineRead::END;
        any = true;
        if (c == '\n') return LineRead::LINE;
        // The newline is tested first, so a line of exactly MAX_LINE bytes still passes and only
        // one more byte is refused. The rest of a refused line stays unread, which is fine as both
        // callers stop there.
        if (line.size() == MAX_LINE) return LineRead::TOO_LONG;
        line += char(c);
    }
}

std::string tooLong() {
    return "line longer than " + std::to_string(MAX_LINE) + " bytes";
}

constexpr const char* TEAM_SIZE_WORD = "robots";

// A team's size or a robot's number: plain digits from 1 to MAX_ROBOTS.
bool readRobotNumber(const std::string& text, int& number) {
    // Three characters at most keep the number below 1000, so the sum can't overflow; the range is
    // checked at the end.
    if (text.empty() || text.size() > 3) return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= MAX_ROBOTS;
}

// A line of the timeline: nothing (blank, a comment, or the team's size, which goes into `robots`
// when `sizeDue`, before any change), or a change at `time`, written `timeText`, in the words of a
// team of `robots` (0: one robot's). Returns an empty string, or what is wrong with the line.
std::string parseLine(const std::string& line, bool& blank, KeyChange& change, DecimalSeconds& time,
                      std::string& timeText, int& robots, bool sizeDue) {
    const std::vector<std::string> words = wordsOf(line);
    blank = words.empty();
    if (blank) return "";
    // Once the size is no longer due, a "robots 3" line is parsed as a change and refused: a
    // team's line needs three words, and for one robot "robots" is a bad time.
    if (sizeDue && words[0] == TEAM_SIZE_WORD) {
        blank = true;
        if (words.size() == 2 && readRobotNumber(words[1], robots) && robots > 1) return "";
        return "expected a team's size from 2 to " + std::to_string(MAX_ROBOTS) +
               ", as in \"robots 3\", not '" + printableText(line) + "'";
    }
    change = KeyChange{};
    // The index of the keys word, which is also the last: "1.5 uo" has it at 1 of two words, "1.5
    // 2 uo" at 2 of three.
    const std::size_t keysAt = robots > 0 ? 2 : 1;
    if (words.size() != keysAt + 1)
        return robots > 0 ? "expected a time, a robot and the keys it holds, as in \"1.5 2 uo\", "
                            "not '" +
                                printableText(line) + "'"
                          : "expected a time and the keys held, as in \"1.5 uo\", not '" +
                                printableText(line) + "'";
    std::string problem = readDecimalSeconds(words[0], time);
    if (problem.empty() && robots > 0 &&
        (!readRobotNumber(words[1], change.robot) || change.robot > robots))
        problem = "no robot '" + printableText(words[1]) + "' in a team of " +
                  std::to_string(robots) + " robots";
    if (problem.empty()) problem = printableText(DriveKeys::parse(words[keysAt], change.keys));
    if (!problem.empty()) return problem;
    // The file counts robots from 1 and the vectors from 0, so robot 2 becomes index 1. This comes
    // after the range check, which uses the file's numbering; for a single robot the index stays
    // 0.
    if (robots > 0) --change.robot;
    // Rounds up to a step's beginning: "4.27" is step 427, "0.035" is step 4.
    change.step = time.firstStepFrom();
    timeText = words[0];
    return "";
}

}  // namespace

DriveTimeline::~DriveTimeline() {
    if (file_) std::fclose(file_);
}

// The stream is closed before text_ is emptied, since it may be reading from that buffer. take
// relies on the zeros set here: it counts changes_ upwards and expects a size line only while
// robots is 0.
void DriveTimeline::clear() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    text_.clear();
    endStep = 0;
    endWarning.clear();
    header.clear();
    robots = 0;
    line_ = 0;
    changes_ = changesRead_ = 0;
    held_.assign(1, DriveKeys());
    pending_ = false;
    problem_.clear();
}

std::string DriveTimeline::take(std::FILE* file, const std::string& name) {
    // Owned from the first statement, so each early return below leaves the stream to be closed by
    // clear or the destructor.
    file_ = file;
    name_ = name;
    start_ = std::ftell(file);
    int number = 0;
    std::string line;
    std::string lastText;
    DecimalSeconds lastTime;
    int lastNumber = 0;
    KeyChange last{};
    // Robot by robot: the keys of its last change, and those it held before that change's step.
    std::vector<DriveKeys> keysNow;
    std::vector<DriveKeys> keysBefore;
    std::vector<long long> changedAt;
    const auto at = [&](const std::string& what) {
        return printableName(name) + ":" + std::to_string(number) + ": " + what;
    };
    for (;;) {
        const LineRead read = readLine(file, line);
        if (read == LineRead::END) break;
        ++number;
        if (read == LineRead::TOO_LONG) return at(tooLong());
        if (read == LineRead::FAILED) return printableName(name) + ": " + std::strerror(errno);
        if (number == 1 && line.compare(0, 1, "#") == 0) header = line;
        bool blank = false;
        KeyChange change;
        DecimalSeconds time;
        std::string timeText;
        const std::string problem =
            parseLine(line, blank, change, time, timeText, robots, changes_ == 0 && robots == 0);
        if (!problem.empty()) return at(problem);
        if (blank) continue;
        // Equal times are allowed, and the order holds across a team's robots together, not for
        // each alone: keysAt stops at the first change beyond its step and would miss an earlier
        // one behind it.
        if (changes_ > 0 && time.before(lastTime))
            return at("time " + timeText + " goes back before " + lastText);
        // The columns can be sized only at the first change, when the team's size is settled. The
        // -1 matches no step, so a robot's first change always saves "no keys" as what it held
        // before.
        if (changes_ == 0) {
            const std::size_t columns = std::size_t(robots > 0 ? robots : 1);
            keysNow.assign(columns, DriveKeys());
            keysBefore.assign(columns, DriveKeys());
            changedAt.assign(columns, -1);
        }
        // Two changes within one step: the later one is what the step holds.
        const std::size_t r = std::size_t(change.robot);
        // With uo held from step 100 and two lines for step 427, the first saves uo as the keys
        // before and the second leaves that alone, so the end warning compares with what step 426
        // held.
        if (change.step != changedAt[r]) keysBefore[r] = keysNow[r];
        keysNow[r] = change.keys;
        changedAt[r] = change.step;
        last = change;
        ++changes_;
        lastTime = time;
        lastText = timeText;
        lastNumber = number;
    }
    if (changes_ == 0)
        return printableName(name) + ": no timeline lines (\"TIME KEYS\", one a line)";
    endStep = last.step;
    // The last line's time is where the run ends: its keys are held by no step.
    number = lastNumber;
    const std::string fix = " (a later line or --seconds runs on)";
    // No warning when the last line releases the keys or repeats those already held, as the
    // closing line of a record does: nothing is lost by ending there.
    if (endStep == 0)
        endWarning =
            at("the run ends at the last line's time, " + lastText + " s, before any step" + fix);
    else if (last.keys != DriveKeys() && last.keys != keysBefore[std::size_t(last.robot)])
        endWarning = at("the run ends at the last line's time, " + lastText +
                        " s, so no step holds its keys" + fix);
    // Seeking also clears the stream's end-of-file mark, without which the second reading would
    // end at once.
    if (std::fseek(file, start_, SEEK_SET) != 0)
        return printableName(name) + ": " + std::strerror(errno);
    held_.assign(std::size_t(robots > 0 ? robots : 1), DriveKeys());
    return "";
}

bool DriveTimeline::nextChange(KeyChange& change) {
    std::string line;
    // Setting problem_ also ends the loop below for good: later calls return false without reading
    // on.
    const auto changed = [&](const std::string& what) {
        problem_ = printableName(name_) + ":" + std::to_string(line_) +
                   ": the drive file changed while it was replayed: " + what;
        return false;
    };
    while (problem_.empty() && file_) {
        const LineRead read = readLine(file_, line);
        if (read == LineRead::END) {
            if (changesRead_ == changes_) return false;
            return changed("it ended after " + std::to_string(changesRead_) + " changes, not " +
                           std::to_string(changes_));
        }
        ++line_;
        if (read == LineRead::TOO_LONG) return changed(tooLong());
        if (read == LineRead::FAILED) return changed(std::strerror(errno));
        bool blank = false;
        DecimalSeconds time;
        std::string timeText;
        // A copy, so that a size line that differs now is reported and leaves robots, by which
        // keysAt picks its column, as the first reading set it.
        int size = robots;
        const std::string problem =
            parseLine(line, blank, change, time, timeText, size, changesRead_ == 0);
        if (!problem.empty()) return changed(problem);
        if (size != robots)
            return changed("a team of " + std::to_string(size) + " robots, not " +
                           std::to_string(robots));
        if (blank) continue;
        if (++changesRead_ > changes_)
            return changed("more changes than " + std::to_string(changes_));
        return true;
    }
    return false;
}

// Applies the changes up to step n, whichever robot they are for, and keeps the first later one in
// next_. With changes at 100 and 427, step 426 leaves the second pending and step 427 applies it.
// Applied changes can't be undone, hence the rising n; calls for several k at the same n may come
// in any order. Without a team, k is ignored.
DriveKeys DriveTimeline::keysAt(long long n, int k) {
    for (;;) {
        if (!pending_) pending_ = nextChange(next_);
        if (!pending_ || next_.step > n) return held_[robots > 0 ? std::size_t(k) : 0];
        held_[std::size_t(next_.robot)] = next_.keys;
        pending_ = false;
    }
}

std::string driveLine(long long step, DriveKeys keys) {
    return simulatedTime(step) + " " + keys.word() + "\n";
}

std::string teamDriveLine(long long step, int k, DriveKeys keys) {
    return simulatedTime(step) + " " + std::to_string(k + 1) + " " + keys.word() + "\n";
}

std::string teamSizeLine(int robots) {
    return std::string(TEAM_SIZE_WORD) + " " + std::to_string(robots) + "\n";
}

std::string stepOfTime(const std::string& text, long long& step) {
    DecimalSeconds time;
    const std::string problem = readDecimalSeconds(text, time);
    if (problem.empty()) step = time.firstStepFrom();
    return problem;
}

std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline) {
    timeline.clear();
    timeline.text_ = text;
    // The stream reads from the timeline's own copy, which must stay unchanged while it is open;
    // the caller's text may go. Empty text gets no stream and is reported like a file without
    // changes.
    std::FILE* file = text.empty() ? nullptr : fmemopen(timeline.text_.data(), text.size(), "r");
    if (!file)
        return text.empty()
                   ? printableName(name) + ": no timeline lines (\"TIME KEYS\", one a line)"
                   : printableName(name) + ": " + std::strerror(errno);
    return timeline.take(file, name);
}

std::string readDriveFile(const std::string& path, DriveTimeline& timeline) {
    timeline.clear();
    // Non-blocking, so that a pipe with no writer is refused at once instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat file;
    std::string reason;
    // Asks the open descriptor, not the path, so the kind checked is that of the very file that
    // will be read.
    if (fd < 0 || fstat(fd, &file) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(file.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(file.st_mode))
        reason = std::string("not a regular file but ") + fileKind(file.st_mode);
    std::FILE* stream = reason.empty() ? fdopen(fd, "r") : nullptr;
    if (reason.empty() && !stream) reason = std::strerror(errno);
    if (!reason.empty()) {
        // Reached only while the descriptor is still ours: a successful fdopen hands it to the
        // stream. The reason is already text, so close can't alter it through errno.
        if (fd >= 0) close(fd);
        return printableName(path) + ": " + reason;
    }
    return timeline.take(stream, path);
}
