/*
 * Turns the sweep's command line into a SweepOptions, or into one line saying what is wrong with
 * it. parseSweepOptions builds a table of rules whose callbacks check one value each and write it
 * straight into the options, and readCommandLine runs them over the arguments. What depends on
 * several options together (wheels that exclude each other, --collect alone, the last seed) is
 * checked only afterwards, when all of them are known. Later, sweepMethods gives the rest of the
 * sweep a single form for its three ways of naming a controller.
 */
#include "sweep/sweep_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>

#include "image/printable_text.h"
#include "session/command_line.h"
#include "session/decimal_seconds.h"
#include "session/usable_processors.h"
#include "world/robot_world.h"

namespace {

// Plain digits ("10", not "1e1", "0x10", "+1" or "1.0") of a number below 2^64.
bool parseDigits(const std::string& text, unsigned long long& value) {
    // 2^64-1 has 20 digits, so anything longer is refused outright, leading zeros included. A
    // 20-digit number may still be too large, and strtoull reports that through errno.
    if (text.empty() || text.size() > 20) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

constexpr const char* METHOD_FORMS =
    "a method is NAME=CMD, NAME=--controller CMD or NAME=--team-controller CMD";

std::string quoted(const std::string& text) {
    return "'" + printableText(text) + "'";
}

// --method NAME=CMD's value, added to `methods`. Returns an empty string, or what is wrong.
std::string readMethod(const std::string& value, std::vector<SweepMethod>& methods) {
    const std::string given = "--method " + quoted(value) + ": ";
    // The first '=' divides name from command, so the command may hold others: "a=./nav --gain=2"
    // gives the name "a" and the command "./nav --gain=2".
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) return given + METHOD_FORMS;
    const std::string name = value.substr(0, equals);
    if (name.empty()) return given + "the method's name is empty";
    // The name becomes a folder's name: with neither '/' nor '.' allowed, it cannot lead out of
    // the sweep's folder.
    if (name.size() > MAX_METHOD_NAME || !std::all_of(name.begin(), name.end(), folderNameByte))
        return given + "a method's name (its folder's) is 1 to " + std::to_string(MAX_METHOD_NAME) +
               " letters, digits, '-' and '_'";
    if (equals + 1 == value.size()) return given + "no command after '='";
    // Two methods of one name would write their runs into the same folder.
    for (const SweepMethod& method : methods)
        if (method.name == name) return given + "the method " + name + " is given twice";
    SweepMethod method{name, value.substr(equals + 1)};
    // The command is not empty here, so its first byte can be read. A leading '-' has to introduce
    // one of the two wheel options: "--team-controller ./t" sets `team` and leaves "./t" as the
    // command, while "--fast ./t" is refused.
    if (method.command[0] == '-') {
        // The wheel in the runner's words: a process a robot, or one for the whole team.
        bool known = false;
        for (const bool team : {false, true}) {
            const std::string option = team ? TEAM_CONTROLLER_OPTION : CONTROLLER_OPTION;
            // The space is part of the match, so a longer word that merely begins with the option
            // does not count. The option without a space after it does not match either and gets
            // the message on the forms.
            if (method.command.rfind(option + " ", 0) != 0) continue;
            known = true;
            method.team = team;
            method.command.erase(0, option.size() + 1);
        }
        if (!known) return given + METHOD_FORMS;
        if (method.command.empty()) return given + "no command after " + wheelOption(method);
    }
    methods.push_back(method);
    return "";
}

}  // namespace

// The options are spelled out here separately from the rules in parseSweepOptions, so a change to
// one needs the same change in the other.
std::string sweepUsage() {
    return std::string(SWEEP_USAGE_LINE) +
           "Options: [--runs N] [--seed S] [--jobs J] [--seconds T]\n"
           "         [--controller CMD | --team-controller CMD | --method NAME=CMD... |\n"
           "          --drive FILE] [--robots N]\n"
           "         [--occupancy] [--list | --resume]\n"
           "         [--range-noise SIGMA[,PROPORTIONAL]] [--odometry-noise SIGMA]\n"
           "         [--slip SIGMA] [--walls spec|hold]\n"
           "\n"
           "Runs robotnav-headless N times on each MAP, from random starts drawn with the seeds\n"
           "S, S+1, ..., J runs at a time, each into DIR/<map>/<seed>/, and then writes\n"
           "DIR/sweep.csv (a row a run), DIR/sweep.json (the settings, and per map the median,\n"
           "min and max of each measure) and DIR/coverage.png and coverage.svg (each map's\n"
           "reachable floor seen over time, with gnuplot). With named methods every method runs\n"
           "from every start, into DIR/<method>/<map>/<seed>/, the tables have a row a run and\n"
           "a group a method and map, and DIR/comparison.md and comparison.csv set the methods\n"
           "side by side, start by start. DIR/settings.json records the settings as the runs\n"
           "begin: a folder of another sweep's settings is refused.\n"
           "\n"
           "  --runs N           runs on each map (default: 8)\n"
           "  --seed S           the first run's seed (default: 1)\n"
           "  --jobs J           runs at a time (default: one per processor)\n"
           "  --seconds T        each run's simulated seconds (default: the runner's)\n"
           "  --controller CMD   the program at the wheel of every run (of each robot of a team)\n"
           "  --team-controller CMD\n"
           "                     one program at the wheels of every run's whole team (a team\n"
           "                     of one without --robots)\n"
           "  --method NAME=CMD  a method compared: CMD at the wheel of its runs; NAME (letters,\n"
           "                     digits, '-' and '_') names its folder and rows; repeatable;\n"
           "                     NAME=--team-controller CMD: one program drives each run's\n"
           "                     team (NAME=--controller CMD is NAME=CMD)\n"
           "  --drive FILE       the drive file of every run\n"
           "  --robots N         a team of N robots in every run, all from random starts, each\n"
           "                     robot with the controller or drive file, or the team with\n"
           "                     the team controller\n"
           "  --occupancy        the maps are occupancy maps (dark = occupied)\n"
           "  --range-noise, --odometry-noise, --slip, --walls\n"
           "                     handed to every run, as robotnav-headless takes them; the\n"
           "                     tables list them\n"
           "  --out DIR          the sweep's folder, made if missing\n"
           "  --list             print each run's robotnav-headless command line and run none\n"
           "                     (DIR/settings.json is recorded, as for a run)\n"
           "  --resume           run only the runs without whole outputs of a finished run\n"
           "  --collect DIR      build the outputs from the run folders DIR/<map>/<seed>/ or\n"
           "                     DIR/<method>/<map>/<seed>/\n"
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 when every run completed and every output was written; 1 when a run\n"
           "failed (its row says how), a run folder was left out, or an output (the plot\n"
           "without gnuplot) could not be written; 2 for a bad command line, a map the runner\n"
           "refuses (before any run starts), or a sweep's folder that another sweep is writing\n"
           "into or that holds a sweep of other settings; 130 when interrupted (SIGINT, SIGTERM\n"
           "or SIGHUP), after every run it started has ended.\n";
}

// Plain ASCII ranges, not isalnum, so that the answer does not change with the locale and a
// negative char is no special case.
bool folderNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

const char* wheelOption(const SweepMethod& method) {
    return method.team ? TEAM_CONTROLLER_OPTION : CONTROLLER_OPTION;
}

// Without --method the result is one method with an empty name. Its command is the team controller
// if there is one, else `controller`, which may itself be empty when no wheel was named. The list
// is thus never empty.
std::vector<SweepMethod> sweepMethods(const SweepOptions& options) {
    if (!options.methods.empty()) return options.methods;
    if (!options.teamController.empty()) return {{"", options.teamController, true}};
    return {{"", options.controller}};
}

// The literals are joined at compile time, so ROBOTNAV_VERSION has to be a string literal.
std::string sweepVersion() {
    return "robotnav-sweep " ROBOTNAV_VERSION "\n";
}

// Whatever `options` held is dropped first, so nothing carries over from an earlier call. When a
// problem is returned, the options may be partly filled and are not to be used.
std::string parseSweepOptions(int argc, const char* const* argv, SweepOptions& options) {
    options = SweepOptions{};
    bool seenDrive = false;
    bool seenController = false;
    bool seenTeamController = false;
    bool runOption = false;  // an option of a sweep that runs, which --collect does not take
    // Makes the callback of an option without a value. `set` is held by reference, so the field
    // has to outlive the rules, as the caller's `options` does.
    const auto flag = [&runOption](bool& set, bool ofARun) {
        return [&set, &runOption, ofARun](const std::string&) {
            set = true;
            runOption = runOption || ofARun;
            return std::string();
        };
    };
    // An option of a run that takes a value: `read` checks it and keeps it.
    const auto valued = [&runOption](std::vector<std::string> names,
                                     std::function<std::string(const std::string&)> read) {
        // `read` is copied into the callback because the parameter is gone by the time
        // readCommandLine calls it.
        return OptionRule{std::move(names), true, [&runOption, read](const std::string& value) {
                              runOption = true;
                              return read(value);
                          }};
    };
    // Plain digits from `low` to `high`, or "NAME 'VALUE': RANGE".
    const auto digits = [](const char* name, unsigned long long low, unsigned long long high,
                           std::string range, auto& kept) {
        // `kept` is captured by reference and written only after the range check, so a refused
        // value leaves the field as it was.
        return [name, low, high, range, &kept](const std::string& value) {
            unsigned long long number = 0;
            if (!parseDigits(value, number) || number < low || number > high)
                return std::string(name) + " " + quoted(value) + ": " + range;
            // The cast to the field's own type loses nothing as long as `high` fits that type.
            kept = static_cast<std::remove_reference_t<decltype(kept)>>(number);
            return std::string();
        };
    };
    const auto text = [](const char* name, const char* what, std::string& kept) {
        return [name, what, &kept](const std::string& value) {
            // An empty value is refused because the checks further down read an empty field as an
            // option not given.
            if (value.empty()) return std::string(name) + " needs " + what;
            kept = value;
            return std::string();
        };
    };
    // Which options count as a run's is decided here: those made by `valued`, and the flags passed
    // true. --collect, --help and --version are not among them, so they leave `runOption` alone.
    std::vector<OptionRule> rules = {
        valued({"--runs"},
               digits("--runs", 1, MAX_RUNS,
                      "runs on each map are 1 to " + std::to_string(MAX_RUNS), options.runs)),
        valued({"--seed"}, digits("--seed", 0, MAX_SEED, "a seed is 0 to 2^64-1", options.seed)),
        valued({"--jobs"},
               digits("--jobs", 1, MAX_JOBS, "runs at a time are 1 to " + std::to_string(MAX_JOBS),
                      options.jobs)),
        valued({"--seconds"},
               [&](const std::string& value) {
                   // Parsed only to check it: the text is kept as typed, and the parsed number is
                   // dropped.
                   DecimalSeconds seconds;
                   const std::string problem = readDecimalSeconds(value, seconds);
                   if (!problem.empty()) return "--seconds: " + problem;
                   options.seconds = value;
                   return std::string();
               }),
        valued({CONTROLLER_OPTION},
               [&](const std::string& value) {
                   seenController = true;
                   return text(CONTROLLER_OPTION, "a command", options.controller)(value);
               }),
        valued({TEAM_CONTROLLER_OPTION},
               [&](const std::string& value) {
                   seenTeamController = true;
                   return text(TEAM_CONTROLLER_OPTION, "a command", options.teamController)(value);
               }),
        valued({"--method"},
               [&](const std::string& value) { return readMethod(value, options.methods); }),
        valued({"--drive"},
               [&](const std::string& value) {
                   seenDrive = true;
                   return text("--drive", "a file", options.drivePath)(value);
               }),
        valued({"--robots"},
               [&](const std::string& value) {
                   unsigned long long number = 0;
                   if (!parseDigits(value, number) || number < 1 || number > MAX_ROBOTS)
                       return "--robots " + quoted(value) + ": a team is 1 to " +
                              std::to_string(MAX_ROBOTS) + " robots";
                   // Written back from the number, not copied from the value, so "03" is kept as
                   // "3".
                   options.robots = std::to_string(number);
                   return std::string();
               }),
        valued({"--out"}, text("--out", "a folder", options.outDir)),
        {{"--collect"}, true, text("--collect", "a folder", options.collectDir)},
        {{"--occupancy"}, false, flag(options.occupancy, true)},
        {{"--list"}, false, flag(options.list, true)},
        {{"--resume"}, false, flag(options.resume, true)},
        {{"--help", "-h"}, false, flag(options.help, false), true},
        {{"--version"}, false, flag(options.version, false), true},
    };
    for (const char* name : REALISM_OPTION_NAMES)
        rules.push_back(valued({name}, [&options, name](const std::string& value) {
            const std::string problem = readRealismOption(name, value, options.realism);
            // An accepted option is kept twice, parsed in `realism` and as two words, its name and
            // its value as typed: "--slip 0.1" adds "--slip" and "0.1".
            if (problem.empty())
                options.realismWords.insert(options.realismWords.end(), {name, value});
            return problem;
        }));
    std::vector<OtherWord> maps;
    const std::string problem = readCommandLine(argc, argv, rules, maps);
    if (!problem.empty()) return problem;
    for (const OtherWord& map : maps) options.maps.push_back(map.text);
    // Help and version return before the checks on combinations, so --help needs neither --out nor
    // a map.
    if (options.help || options.version) return "";
    // The wheels of a sweep's runs: one of these at the most.
    const std::pair<const char*, bool> wheels[] = {{"--method", !options.methods.empty()},
                                                   {TEAM_CONTROLLER_OPTION, seenTeamController},
                                                   {"--drive", seenDrive},
                                                   {CONTROLLER_OPTION, seenController}};
    // Starting b at a + 1 looks at each pair once and never at an option with itself. The table's
    // order settles the message: --drive with --method gives "--method and --drive exclude each
    // other".
    for (std::size_t a = 0; a < std::size(wheels); ++a)
        for (std::size_t b = a + 1; b < std::size(wheels); ++b)
            if (wheels[a].second && wheels[b].second)
                return std::string(wheels[a].first) + " and " + wheels[b].first +
                       " exclude each other";
    if (options.list && options.resume) return "--list and --resume exclude each other";
    if (!options.collectDir.empty()) {
        // --out counts as an option of a run too, so --collect with --out is refused like
        // --collect with a map.
        if (runOption || !options.maps.empty()) return "--collect takes its folder alone";
        return "";
    }
    if (options.outDir.empty()) return "--out DIR is needed";
    if (options.maps.empty()) return "no map given";
    // The last seed is seed + runs - 1, a sum that could wrap, so the room left above the seed is
    // compared instead. From seed 2^64-3 that room is 2: 3 runs need 2 and pass, ending on 2^64-1,
    // while 4 runs need 3 and are refused. `runs` is at least 1, so the right side does not go
    // below 0.
    if (MAX_SEED - options.seed < static_cast<unsigned long long>(options.runs) - 1)
        return "--seed " + std::to_string(options.seed) + " with --runs " +
               std::to_string(options.runs) + ": the last seed would pass 2^64-1";
    // --jobs refuses 0, so a 0 here can only mean that it was not given. It is replaced this late
    // because help, version and --collect have returned already and need no count.
    if (options.jobs == 0) options.jobs = usableProcessors();
    return "";
}
