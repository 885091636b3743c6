/*
 * Turns the runner's command line into a RunOptions and supplies the texts for --help and
 * --version. Parsing is driven by a table of rules: those of the shared run choices, those of the
 * team, and this runner's own flags, whose functions store straight into the options being filled.
 * readCommandLine goes through the words with that table and hands back the ones that belong to no
 * option, which must come to exactly one map.
 */
#include "headless/run_options.h"

#include "image/printable_text.h"
#include "session/command_line.h"
#include "session/run_choices.h"
#include "world/robot_world.h"

// RUN_USAGE_LINE is made a std::string first, because + cannot join two character pointers; the
// rest is appended to it. In the text written here only the default of --seconds comes from a
// constant. The others, such as robotnav-out, which the RunOptions constructor sets, are plain
// words and have to be changed by hand along with the code.
std::string runUsage() {
    return std::string(RUN_USAGE_LINE) +
           "Options: [--drive FILE | --controller CMD] [--seconds S] [--out DIR] [--every N]\n"
           "         [--timeout S] [--record FILE] [--occupancy] [--start X,Y,DEG | --start "
           "random]\n"
           "         [--seed N] [--range-noise SIGMA[,PROPORTIONAL]] [--odometry-noise SIGMA]\n"
           "         [--slip SIGMA] [--walls spec|hold]\n"
           "         [--robots N [--team-controller CMD] [--threads T]]\n"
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
           "                     otherwise " +
           std::to_string(DEFAULT_RUN_SECONDS) +
           " s\n"
           "  --out DIR          the output folder, made if missing (default: robotnav-out)\n"
           "  --every N          exchange with the controller every N steps (default: 1)\n"
           "  --timeout S        seconds the controller may take to answer (default: 5)\n"
           "  --record FILE      write the keys held at every step as a drive file, to replay\n"
           "                     the run with --drive\n"
           "  --occupancy        MAP is an occupancy map (dark = occupied), an image or a\n"
           "                     map-server YAML file; unknown cells are blocked\n"
           "  --start X,Y,DEG    start with the axle's midpoint at (X, Y), heading DEG degrees\n"
           "                     counter-clockwise from +x (default: 1.5,1.5,0)\n"
           "  --start random     start where --seed draws, wheels and axle on free cells, and\n"
           "                     print the start drawn\n"
           "  --seed N           the draw of --start random and of the noise, 0 to 2^64-1\n"
           "                     (default: 1)\n" +
           REALISM_USAGE +
           "  --robots N         a team of N robots (1 to 256) in one world, learning one grid;\n"
           "                     --start, --drive and --controller once for all or once per\n"
           "                     robot; robots not given a start are drawn from --seed\n"
           "  --team-controller CMD  one program for the whole team: it reads the robots'\n"
           "                     state lines and answers one line of keys a robot\n" +
           THREADS_USAGE +
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 when the run completed, 2 for a bad command line, map, start, drive\n"
           "file or output folder (one another run is writing too), 3 when the controller\n"
           "failed, 130 when interrupted (SIGINT, SIGTERM or SIGHUP), with the outputs of the\n"
           "steps so far written in both cases; 1 when an output, standard output too, could\n"
           "not be written.\n";
}

// The three pieces are joined by the compiler, so ROBOTNAV_VERSION has to be defined as a quoted
// string literal.
std::string runVersion() {
    return "robotnav-headless " ROBOTNAV_VERSION "\n";
}

std::string parseRunOptions(int argc, const char* const* argv, RunOptions& options) {
    // Drops whatever the caller left in options, so that a choice missing from the command line
    // has its default and not an earlier value.
    options = RunOptions{};
    std::vector<OptionRule> rules = runChoiceRules(options);
    // Makes the function for an option without a value. It keeps a reference to the field itself,
    // so options must outlive the rules, and its empty result reports that nothing is wrong.
    const auto flag = [](bool& set) {
        return [&set](const std::string&) {
            set = true;
            return std::string();
        };
    };
    for (OptionRule& rule : teamChoiceRules(options)) rules.push_back(std::move(rule));
    rules.push_back({{"--occupancy"}, false, flag(options.occupancy)});
    rules.push_back({{"--help", "-h"}, false, flag(options.help), true});
    rules.push_back({{"--version"}, false, flag(options.version), true});
    std::vector<OtherWord> maps;
    std::string problem = readCommandLine(argc, argv, rules, maps);
    // Help and version leave before the checks below, so --help is answered without a map and even
    // when the other choices do not go together.
    if (!problem.empty() || options.help || options.version) return problem;
    problem = checkRunChoices(options);
    if (!problem.empty()) return problem;
    if (maps.empty()) return "no map given";
    // Names the second map, the first word too many: for "a.png b.png" the message shows b.png.
    // mapPath is set only after every check has passed.
    if (maps.size() > 1) return "more than one map given: '" + printableName(maps[1].text) + "'";
    options.mapPath = maps[0].text;
    return "";
}
