/*
 * Turns the command line and the runner's environment into FrontierOptions, and holds the usage
 * text. Small readers check one value each and report success as a bool; the functions above them
 * turn a refusal into a message naming the option and quoting the value. An empty string means all
 * went well. The command line is to be parsed before the environment is read, since robotsGiven
 * decides whether the environment counts.
 */
#include "frontier/frontier_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "image/printable_text.h"
#include "world/robot_world.h"

namespace {

// The most cells the grid takes along an edge: the map's own limit.
constexpr int MAX_CELLS = 8192;

// A plain decimal number of at least 0 ("0.001", "3"; not "1e-3", "-1" or "inf").
bool readDecimal(const std::string& text, double& value) {
    // The character check comes first because from_chars alone would take "-1", "1e-3" and "inf".
    // It lets "1.2.3" through, but parsing stops at the second point, short of the end, and the
    // comparison of pointers refuses it.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

// Takes a whole number from 1 to MAX_CELLS. Digits too many for an int come back as an error from
// from_chars and are refused, while a number such as 9000 is stored in count before the range
// check refuses it.
bool readCount(const std::string& text, int& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && count >= 1 &&
           count <= MAX_CELLS;
}

bool readRobots(const std::string& text, int& robots) {
    // At most three digits reach stoi, so it can neither overflow nor throw. Leading zeros pass:
    // "007" is 7.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    robots = std::stoi(text);
    return robots >= 1 && robots <= MAX_ROBOTS;
}

std::string robotsRange() {
    return "a team is 1 to " + std::to_string(MAX_ROBOTS) + " robots";
}

// One number sets both sides: "600" gives 600 by 600, "800x600" gives width 800 and height 600.
// The split is at the first x, so "800x" leaves an empty height and "3x4x5" leaves "4x5", and
// readCount refuses both.
std::string readCells(const std::string& text, ExplorerSettings& settings) {
    const std::size_t by = text.find('x');
    const bool ok = by == std::string::npos
                        ? readCount(text, settings.width) && readCount(text, settings.height)
                        : readCount(text.substr(0, by), settings.width) &&
                              readCount(text.substr(by + 1), settings.height);
    if (ok) return "";
    return "--cells: bad cells '" + printableText(text) + "' (N or WxH, 1 to " +
           std::to_string(MAX_CELLS) + " a side)";
}

}  // namespace

// The defaults in this text are written by hand and repeat those in ExplorerSettings, so a change
// to one needs the same change in the other.
std::string frontierUsage() {
    return "usage: robotnav-frontier [OPTION...]\n"
           "A controller for robotnav-headless, robotnav and robotnav-sweep (--controller):\n"
           "frontier-based exploration from the state lines on standard input, the keys to\n"
           "hold on standard output, one line each.\n"
           "  --cells N | WxH            the grid's cells, the map's (default 600)\n"
           "  --potential-scale X        the cost of a frontier's distance, per cell (0.001)\n"
           "  --gain-scale X             the worth of a frontier's size, per cell (1)\n"
           "  --min-frontier-size L      frontiers shorter than L world units are left (0.05)\n"
           "  --progress-timeout S       simulated seconds without progress before a goal\n"
           "                             is given up (30)\n"
           "  --robots N                 drive a team of N robots: N state lines in, N\n"
           "                             answers out each exchange (default: the runner's\n"
           "                             ROBOTNAV_ROBOTS for a --team-controller, else 1)\n"
           "  --claim-radius L           a team's frontiers within L world units of a robot's\n"
           "                             goal are left to it (0.2)\n"
           "  --reassign-every S         a team's goals are given out afresh every S simulated\n"
           "                             seconds (1; 0: only as robots want one)\n"
           "  -h, --help                 this text\n"
           "  --version                  the project's version\n";
}

// Works through the words from left to right, so an option given twice keeps its last value.
// Settings are written as they are read and are not restored on an error: after "--cells 800x0"
// the width is 800 and the height 0. Use the options only when the returned string is empty.
std::string parseFrontierOptions(int argc, const char* const* argv, FrontierOptions& options) {
    struct Number {
        const char* name;
        double* value;
    };
    ExplorerSettings& s = options.settings;
    // Options that take a plain decimal, each paired with the setting it fills. An entry here is
    // enough for a new one to be recognised and read.
    const Number numbers[] = {
        {"--potential-scale", &s.potentialScale},    {"--gain-scale", &s.gainScale},
        {"--min-frontier-size", &s.minFrontierSize}, {"--progress-timeout", &s.progressTimeout},
        {"--claim-radius", &s.claimRadius},          {"--reassign-every", &s.reassignSeconds}};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            // Parsing goes on after --help and --version, so a bad option later in the line is
            // still reported.
            options.help = true;
            continue;
        }
        if (word == "--version") {
            options.version = true;
            continue;
        }
        const bool takesValue = word == "--cells" || word == "--robots" ||
                                std::any_of(std::begin(numbers), std::end(numbers),
                                            [&](const Number& n) { return word == n.name; });
        if (!takesValue) return "unknown option '" + printableText(word) + "'";
        if (i + 1 >= argc) return word + " needs a value";
        // Takes the next word whatever it looks like: "--cells --help" is a bad cells value, not a
        // call for help.
        const std::string value = argv[++i];
        if (word == "--robots") {
            if (!readRobots(value, s.robots))
                return "--robots: bad count '" + printableText(value) + "' (" + robotsRange() + ")";
            options.robotsGiven = true;
            continue;
        }
        if (word == "--cells") {
            const std::string wrong = readCells(value, s);
            if (!wrong.empty()) return wrong;
            continue;
        }
        for (const Number& n : numbers)
            if (word == n.name && !readDecimal(value, *n.value))
                return word + ": bad number '" + printableText(value) +
                       "' (a plain decimal, as in 0.001)";
    }
    return "";
}

std::string readTeamEnvironment(const char* robots, const char* robot, FrontierOptions& options) {
    // An explicit --robots wins, and a set `robot` means a controller for one robot, so the count
    // is left alone in both cases. A variable that is set but empty is not skipped: it goes to
    // readRobots and is refused as a bad count.
    if (options.robotsGiven || !robots || robot) return "";
    if (readRobots(robots, options.settings.robots)) return "";
    return "ROBOTNAV_ROBOTS: bad count '" + printableText(robots) + "' (" + robotsRange() + ")";
}
