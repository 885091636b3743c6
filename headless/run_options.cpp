#include "headless/run_options.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "session/option_values.h"
#include "world/robot_world.h"

std::string runUsage() {
    return std::string(RUN_USAGE_LINE) +
           "Options: [--drive FILE | --controller CMD] [--seconds S] [--out DIR] [--every N]\n"
           "         [--timeout S] [--record FILE] [--occupancy]\n"
           "\n"
           "Runs the robot on the map image MAP in steps of 0.01 simulated seconds, without a\n"
           "window, as fast as it can, and writes learnt.png, overlay.png, track.csv and\n"
           "summary.json into the output folder.\n"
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
           "  --record FILE      write the keys held at every step as a drive file, to replay\n"
           "                     the run with --drive\n"
           "  --occupancy        MAP is an occupancy map (dark = occupied), an image or a\n"
           "                     map-server YAML file; unknown cells are blocked\n"
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 when the run completed, 2 for a bad command line, map, drive file or\n"
           "output folder (one another run is writing too), 3 when the controller failed, 130\n"
           "when interrupted (SIGINT, SIGTERM or SIGHUP), with the outputs of the steps so far\n"
           "written in both cases; 1 when an output, standard output too, could not be written.\n";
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
                           name == "--record";
        if (!known) return "unknown option '" + printableText(name) + "'";
        if (!inlineValue) {
            if (i + 1 >= argc) return name + " needs a value";
            value = argv[++i];
        }
        DecimalSeconds seconds;
        if (name == "--drive") {
            if (value.empty()) return "--drive needs a file";
            options.drivePath = value;
        } else if (name == "--controller") {
            if (value.empty()) return "--controller needs a command";
            options.controller = value;
        } else if (name == "--record") {
            if (value.empty()) return "--record needs a file";
            options.recordPath = value;
        } else if (name == "--out") {
            if (value.empty()) return "--out needs a folder";
            options.outDir = value;
        } else if (name == "--seconds") {
            const std::string problem = readDecimalSeconds(value, seconds);
            if (!problem.empty()) return "--seconds: " + problem;
            options.steps = seconds.nearestSteps();
        } else if (name == "--every") {
            const std::string problem = readExchangeEvery(value, options.exchangeEvery);
            if (!problem.empty()) return problem;
        } else {
            const std::string problem = readAnswerTimeout(value, options.answerTimeout);
            if (!problem.empty()) return problem;
        }
    }
    if (!options.drivePath.empty() && !options.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    if (!haveMap) return "no map given";
    return "";
}
