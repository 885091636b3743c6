#include "headless/run_options.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "world/robot_world.h"

namespace {

// The longest run a command line may ask for: as long as a drive file's times reach.
constexpr double MAX_TIMEOUT = 86400.0;
constexpr long long MAX_EVERY = 1000000000;

// A whole number of at most 10 plain digits ("10", not "1e1", "0x10", "+1" or "1.0").
bool parseCount(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return true;
}

}  // namespace

std::string runUsage() {
    return std::string(RUN_USAGE_LINE) +
           "Options: [--drive FILE | --controller CMD] [--seconds S] [--out DIR] [--every N]\n"
           "         [--timeout S] [--occupancy] [--start X,Y,DEG | --start random] [--seed N]\n"
           "\n"
           "Runs the robot on the map image MAP in steps of 0.01 simulated seconds, without a\n"
           "window, as fast as it can, and writes learnt.png, overlay.png, track.csv,\n"
           "coverage.csv and summary.json into the output folder.\n"
           "\n"
           "  --drive FILE       hold the keys of a timeline: lines \"TIME KEYS\", TIME in "
           "seconds,\n"
           "                     KEYS from u, j, o, l (\"-\" for none), \"#\" starts a comment\n"
           "  --controller CMD   start CMD with /bin/sh; it reads one state line and answers one\n"
           "                     line of keys at every exchange\n"
           "  --seconds S        run round(S / 0.01) steps, S written as drive files write\n"
           "                     times (12, 0.35); default: to the drive file's last time,\n"
           "                     otherwise 60 s\n"
           "  --out DIR          the output folder, made if missing (default: robotnav-out)\n"
           "  --every N          exchange with the controller every N steps (default: 1)\n"
           "  --timeout S        seconds the controller may take to answer (default: 5)\n"
           "  --occupancy        MAP is an occupancy map (dark = occupied), an image or a\n"
           "                     map-server YAML file; unknown cells are blocked\n"
           "  --start X,Y,DEG    start with the axle's midpoint at (X, Y), heading DEG degrees\n"
           "                     counter-clockwise from +x (default: 1.5,1.5,0)\n"
           "  --start random     start where --seed draws, wheels and axle on free cells, and\n"
           "                     print the start drawn\n"
           "  --seed N           the draw of --start random, 0 to 2^64-1 (default: 1)\n"
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 when the run completed, 2 for a bad command line, map, start, drive\n"
           "file or output folder (one another run is writing too), 3 when the controller\n"
           "failed, 130 when interrupted (SIGINT, SIGTERM or SIGHUP), with the outputs of the\n"
           "steps so far written in both cases; 1 when an output, standard output too, could\n"
           "not be written.\n";
}

std::string runVersion() {
    return "robotnav-headless " ROBOTNAV_VERSION "\n";
}

std::string parseRunOptions(int argc, const char* const* argv, RunOptions& options) {
    options = RunOptions{};
    bool haveMap = false;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // What follows "--" is the map, even if it looks like an option.
        if (!operandsOnly && arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (operandsOnly || arg == "-" || arg[0] != '-') {
            if (haveMap) return "more than one map given: '" + printableName(arg) + "'";
            options.mapPath = arg;
            haveMap = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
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
        std::string name = arg;
        std::string value;
        const std::size_t equals = arg.find('=');
        bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const bool known = name == "--drive" || name == "--controller" || name == "--seconds" ||
                           name == "--out" || name == "--every" || name == "--timeout" ||
                           name == "--start" || name == "--seed";
        if (!known) return "unknown option '" + printableText(name) + "'";
        if (!inlineValue) {
            if (i + 1 >= argc) return name + " needs a value";
            value = argv[++i];
        }
        DecimalSeconds seconds;
        long long count = 0;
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
            const std::string problem = readDecimalSeconds(value, seconds);
            if (!problem.empty()) return "--seconds: " + problem;
            options.steps = seconds.nearestSteps();
        } else if (name == "--every") {
            if (!parseCount(value, count) || count < 1 || count > MAX_EVERY)
                return "--every takes a whole number of steps from 1 on, not '" +
                       printableText(value) + "'";
            options.exchangeEvery = count;
        } else if (name == "--start") {
            const std::string problem = parseStart(value, options.start);
            if (!problem.empty()) return "--start: " + problem;
        } else if (name == "--seed") {
            const std::string problem = parseSeed(value, options.seed);
            if (!problem.empty()) return "--seed: " + problem;
        } else {
            const std::string problem = readDecimalSeconds(value, seconds);
            if (!problem.empty()) return "--timeout: " + problem;
            options.answerTimeout = seconds.value();
            if (!(options.answerTimeout > 0.0) || options.answerTimeout > MAX_TIMEOUT)
                return "--timeout takes seconds above 0 and up to a day, not '" +
                       printableText(value) + "'";
        }
    }
    if (!options.drivePath.empty() && !options.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    if (!haveMap) return "no map given";
    return "";
}
