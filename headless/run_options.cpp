#include "headless/run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "headless/printable_text.h"
#include "world/robot_world.h"

namespace {

// The longest run a command line may ask for: a thousand million simulated seconds.
constexpr double MAX_SECONDS = 1e9;
constexpr double MAX_TIMEOUT = 86400.0;

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

}  // namespace

std::string runUsage() {
    return "Usage: robotnav-headless [--drive FILE | --controller CMD] [--seconds S] [--out DIR]\n"
           "                         [--every N] [--timeout S] [--occupancy] MAP\n"
           "Runs the robot on the map image MAP in steps of 0.01 simulated seconds, without a\n"
           "window, as fast as it can, and writes learnt.png, overlay.png, track.csv and\n"
           "summary.json into the output folder.\n"
           "\n"
           "  --drive FILE       hold the keys of a timeline: lines \"TIME KEYS\", TIME in "
           "seconds,\n"
           "                     KEYS from u, j, o, l (\"-\" for none), \"#\" starts a comment\n"
           "  --controller CMD   start CMD with /bin/sh; it reads one state line and answers one\n"
           "                     line of keys at every exchange\n"
           "  --seconds S        run round(S / 0.01) steps (default: to the drive file's last\n"
           "                     time, otherwise 60 s)\n"
           "  --out DIR          the output folder, made if missing (default: robotnav-out)\n"
           "  --every N          exchange with the controller every N steps (default: 1)\n"
           "  --timeout S        seconds the controller may take to answer (default: 5)\n"
           "  --occupancy        MAP is an occupancy map (dark = occupied), an image or a\n"
           "                     map-server YAML file; unknown cells are blocked\n"
           "  --help             print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 when the run completed, 2 for a bad command line, map or drive file,\n"
           "3 when the controller failed, 130 when interrupted (SIGINT or SIGTERM), with the\n"
           "outputs of the steps so far written in both cases; 1 when an output could not be\n"
           "written.\n";
}

std::string runVersion() {
    return "robotnav-headless 1.0\n";
}

std::string parseRunOptions(int argc, const char* const* argv, RunOptions& options) {
    options = RunOptions{};
    bool haveMap = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            options.help = true;
            return "";
        }
        if (arg == "--occupancy") {
            options.occupancy = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            return "";
        }
        // What follows "--" is the map, even if it looks like an option.
        const bool afterDashes = arg == "--";
        if (afterDashes) {
            if (i + 1 >= argc) break;
            arg = argv[++i];
        }
        if (afterDashes || arg.compare(0, 2, "--") != 0) {
            if (haveMap) return "more than one map given: '" + printableText(arg) + "'";
            options.mapPath = arg;
            haveMap = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        const std::size_t equals = arg.find('=');
        bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const bool known = name == "--drive" || name == "--controller" || name == "--seconds" ||
                           name == "--out" || name == "--every" || name == "--timeout";
        if (!known) return "unknown option '" + printableText(name) + "'";
        if (!inlineValue) {
            if (i + 1 >= argc) return name + " needs a value";
            value = argv[++i];
        }
        double number = 0.0;
        if (name == "--drive") {
            if (value.empty()) return "--drive needs a file";
            options.drivePath = value;
        } else if (name == "--controller") {
            if (value.empty()) return "--controller needs a command";
            options.controller = value;
        } else if (name == "--out") {
            if (value.empty()) return "--out needs a folder";
            options.outDir = value;
        } else if (name == "--seconds") {
            if (!parseNumber(value, number) || number < 0.0 || number > MAX_SECONDS)
                return "--seconds takes a number of seconds from 0 to 1e9, not '" +
                       printableText(value) + "'";
            options.steps = std::llround(number / SECONDS_PER_STEP);
        } else if (name == "--every") {
            if (!parseNumber(value, number) || number < 1.0 || number > 1e9 ||
                number != std::floor(number))
                return "--every takes a whole number of steps from 1 on, not '" +
                       printableText(value) + "'";
            options.exchangeEvery = (long long)number;
        } else {
            if (!parseNumber(value, number) || !(number > 0.0) || number > MAX_TIMEOUT)
                return "--timeout takes seconds above 0 and up to a day, not '" +
                       printableText(value) + "'";
            options.answerTimeout = number;
        }
    }
    if (!options.drivePath.empty() && !options.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    if (!haveMap) return "no map given";
    return "";
}
