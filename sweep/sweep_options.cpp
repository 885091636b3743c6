#include "sweep/sweep_options.h"

#include <cerrno>
#include <cstdlib>

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "session/usable_processors.h"
#include "world/robot_world.h"

namespace {

// Plain digits ("10", not "1e1", "0x10", "+1" or "1.0") of a number below 2^64.
bool parseDigits(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.size() > 20) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

std::string quoted(const std::string& text) {
    return "'" + printableText(text) + "'";
}

}  // namespace

std::string sweepUsage() {
    return std::string(SWEEP_USAGE_LINE) +
           "Options: [--runs N] [--seed S] [--jobs J] [--seconds T]\n"
           "         [--controller CMD | --drive FILE] [--robots N] [--occupancy] [--list]\n"
           "         [--range-noise SIGMA[,PROPORTIONAL]] [--odometry-noise SIGMA]\n"
           "         [--slip SIGMA] [--walls spec|hold]\n"
           "\n"
           "Runs robotnav-headless N times on each MAP, from random starts drawn with the seeds\n"
           "S, S+1, ..., J runs at a time, each into DIR/<map>/<seed>/, and then writes\n"
           "DIR/sweep.csv (a row a run), DIR/sweep.json (per map: median, min and max of each\n"
           "measure) and DIR/coverage.png (each map's reachable floor seen over time, with\n"
           "gnuplot).\n"
           "\n"
           "  --runs N           runs on each map (default: 8)\n"
           "  --seed S           the first run's seed (default: 1)\n"
           "  --jobs J           runs at a time (default: one per processor)\n"
           "  --seconds T        each run's simulated seconds (default: the runner's)\n"
           "  --controller CMD   the program at the wheel of every run\n"
           "  --drive FILE       the drive file of every run\n"
           "  --robots N         a team of N robots in every run, each robot with the\n"
           "                     controller or drive file, all from random starts\n"
           "  --occupancy        the maps are occupancy maps (dark = occupied)\n"
           "  --range-noise, --odometry-noise, --slip, --walls\n"
           "                     handed to every run, as robotnav-headless takes them; the\n"
           "                     tables list them\n"
           "  --out DIR          the sweep's folder, made if missing\n"
           "  --list             print each run's robotnav-headless command line and run none\n"
           "  --collect DIR      build the three outputs from the run folders DIR/<map>/<seed>/\n"
           "  -h, --help         print this and exit\n"
           "\n"
           "Exit status: 0 when every run completed and every output was written; 1 when a run\n"
           "failed (its row says how), a run folder was left out, or an output (coverage.png\n"
           "without gnuplot) could not be written; 2 for a bad command line or a map the runner\n"
           "refuses, before any run starts; 130 when interrupted (SIGINT, SIGTERM or SIGHUP),\n"
           "after every run it started has ended.\n";
}

std::string parseSweepOptions(int argc, const char* const* argv, SweepOptions& options) {
    options = SweepOptions{};
    bool mapsOnly = false;
    bool seenDrive = false;
    bool seenController = false;
    bool runOption = false;  // an option of a sweep that runs, which --collect does not take
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // "--runs=4" as "--runs 4".
        std::string attached;
        bool hasAttached = false;
        const std::size_t equals = word.find('=');
        if (!mapsOnly && word.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = word.substr(equals + 1);
            word.resize(equals);
            hasAttached = true;
        }
        if (mapsOnly || word.empty() || word[0] != '-') {
            options.maps.push_back(word);
            continue;
        }
        if (word == "--") {
            mapsOnly = true;
            continue;
        }
        if (hasAttached && (word == "--help" || word == "--occupancy" || word == "--list"))
            return word + " takes no value";
        if (word == "-h" || word == "--help") {
            options.help = true;
            continue;
        }
        if (word == "--occupancy") {
            options.occupancy = true;
            runOption = true;
            continue;
        }
        if (word == "--list") {
            options.list = true;
            runOption = true;
            continue;
        }
        const bool takesValue = word == "--runs" || word == "--seed" || word == "--jobs" ||
                                word == "--seconds" || word == "--controller" ||
                                word == "--drive" || word == "--out" || word == "--collect" ||
                                word == "--robots" || isRealismOption(word);
        if (!takesValue) return "unknown option " + quoted(word);
        if (!hasAttached && i + 1 >= argc) return word + " needs a value";
        const std::string value = hasAttached ? attached : argv[++i];
        runOption = runOption || word != "--collect";
        unsigned long long number = 0;
        if (word == "--runs") {
            if (!parseDigits(value, number) || number < 1 || number > MAX_RUNS)
                return "--runs " + quoted(value) + ": runs on each map are 1 to " +
                       std::to_string(MAX_RUNS);
            options.runs = static_cast<long long>(number);
        } else if (word == "--seed") {
            if (!parseDigits(value, number) || number > MAX_SEED)
                return "--seed " + quoted(value) + ": a seed is 0 to 2^64-1";
            options.seed = number;
        } else if (word == "--jobs") {
            if (!parseDigits(value, number) || number < 1 || number > MAX_JOBS)
                return "--jobs " + quoted(value) + ": runs at a time are 1 to " +
                       std::to_string(MAX_JOBS);
            options.jobs = static_cast<long long>(number);
        } else if (word == "--seconds") {
            DecimalSeconds seconds;
            const std::string problem = readDecimalSeconds(value, seconds);
            if (!problem.empty()) return "--seconds: " + problem;
            options.seconds = value;
        } else if (word == "--controller") {
            if (value.empty()) return "--controller needs a command";
            options.controller = value;
            seenController = true;
        } else if (word == "--drive") {
            if (value.empty()) return "--drive needs a file";
            options.drivePath = value;
            seenDrive = true;
        } else if (isRealismOption(word)) {
            const std::string problem = readRealismOption(word, value, options.realism);
            if (!problem.empty()) return problem;
            options.realismWords.insert(options.realismWords.end(), {word, value});
        } else if (word == "--out") {
            if (value.empty()) return "--out needs a folder";
            options.outDir = value;
        } else if (word == "--robots") {
            if (!parseDigits(value, number) || number < 1 || number > MAX_ROBOTS)
                return "--robots " + quoted(value) + ": a team is 1 to " +
                       std::to_string(MAX_ROBOTS) + " robots";
            options.robots = std::to_string(number);
        } else {
            if (value.empty()) return "--collect needs a folder";
            options.collectDir = value;
        }
    }
    if (options.help) return "";
    if (seenDrive && seenController) return "--drive and --controller exclude each other";
    if (!options.collectDir.empty()) {
        if (runOption || !options.maps.empty()) return "--collect takes its folder alone";
        return "";
    }
    if (options.outDir.empty()) return "--out DIR is needed";
    if (options.maps.empty()) return "no map given";
    if (MAX_SEED - options.seed < static_cast<unsigned long long>(options.runs) - 1)
        return "--seed " + std::to_string(options.seed) + " with --runs " +
               std::to_string(options.runs) + ": the last seed would pass 2^64-1";
    if (options.jobs == 0) options.jobs = usableProcessors();
    return "";
}
