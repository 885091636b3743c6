/*
 * Turns the window program's command line into a WindowOptions and writes its usage, version and
 * warning texts. parseWindowOptions builds one table of rules, each with a reader that stores its
 * value in the options and returns a problem text, empty when all is well. The program's own rules
 * also mark that one of them was used, while GLUT's rules only collect words to hand on. That mark
 * decides whether stray words are ignored with a warning or refused. Checks that compare several
 * options come last, once the whole line has been read.
 */
#include "app/window_options.h"

#include "image/printable_text.h"
#include "session/command_line.h"
#include "session/decimal_seconds.h"
#include "session/run_choices.h"

namespace {

// The limit is also written out in readSpeed's message and in windowUsage, so a change here has to
// be made there too.
constexpr double MAX_SPEED = 100.0;

// GLUT's own options, which it takes from the command line it is given: those that take a value,
// and those that take none.
constexpr const char* GLUT_OPTIONS_WITH_VALUE[] = {"-display", "-geometry"};
constexpr const char* GLUT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};

// Returns an empty text when the factor is accepted, else the message to show. `speed` is
// overwritten in both cases, so a caller must not use it after a problem.
std::string readSpeed(const std::string& value, double& speed) {
    DecimalSeconds factor;
    const std::string problem = readDecimalSeconds(value, factor);
    speed = factor.value();
    // Written as !(speed > 0.0) so that a NaN would be refused as well as zero and negative
    // values. 100 is accepted and 100.5 is not.
    if (!problem.empty() || !(speed > 0.0) || speed > MAX_SPEED)
        return "--speed takes a factor above 0 and up to 100 (as in 20 or 0.5), not '" +
               printableText(value) + "'";
    return "";
}

}  // namespace

// Decides in main between a run with a record, outputs and stop handling and the plain interactive
// window. It compares values with their defaults instead of noting which options were typed, so
// --speed 1 alone does not count. Words for GLUT, ignored words, --help and --version do not count
// either. A new option that needs a run has to be added here.
bool WindowOptions::any() const {
    return !drivePath.empty() || !controller.empty() || !recordPath.empty() || !outDir.empty() ||
           steps >= 0 || speed != 1.0 || showRays || start.given || seedGiven ||
           realism.noiseGiven || realism.wallsGiven || robots != 1 || !teamController.empty() ||
           threads != 1 || followed >= 0;
}

std::string windowUsage() {
    // The leading std::string makes the + signs join strings, as two bare literals cannot be
    // added. The option names, defaults and limits in the text are typed by hand, so they have to
    // be kept in step with the rules in parseWindowOptions.
    return std::string(WINDOW_USAGE_LINE) +
           "Options: [--drive FILE | --controller CMD] [--every N] [--timeout S] [--seconds S]\n"
           "         [--record FILE] [--out DIR] [--speed F] [--show-rays]\n"
           "         [--start X,Y,DEG | --start random] [--seed N]\n"
           "         [--range-noise SIGMA[,PROPORTIONAL]] [--odometry-noise SIGMA]\n"
           "         [--slip SIGMA] [--walls spec|hold]\n"
           "         [--robots N [--team-controller CMD] [--threads T]]\n"
           "         [--follow | --follow-robot K]\n"
           "\n"
           "Opens the 3D window on the map sensors.jpg of the working folder. Without options\n"
           "the keys u, j, o and l drive the wheels; the steps of 0.01 simulated seconds follow\n"
           "the clock; words that are neither options of robotnav nor of GLUT are ignored, with\n"
           "a warning. With options, every word must be one.\n"
           "\n"
           "  --drive FILE       the wheels hold the keys of a drive file, as robotnav-headless\n"
           "                     reads it; after its last line its keys stay held\n"
           "  --controller CMD   the wheels follow a program, as robotnav-headless runs it\n"
           "  --every N          exchange with the controller every N steps (default: 1)\n"
           "  --timeout S        seconds the controller may take to answer (default: 5)\n"
           "  --seconds S        end by itself after round(S / 0.01) steps\n"
           "  --record FILE      write the keys held at every step as a drive file\n"
           "  --out DIR          at the end, write robotnav-headless's outputs into DIR\n"
           "  --speed F          the simulated clock runs F times the wall clock (0 < F <= 100)\n"
           "  --show-rays        draw the rays of every robot's last sensor fan\n"
           "  --follow           the camera moves with robot 1, starting right above it\n"
           "  --follow-robot K   the same with robot K of a team\n"
           "  --start X,Y,DEG    start with the axle's midpoint at (X, Y), heading DEG degrees\n"
           "                     counter-clockwise from +x; \"random\": a free start drawn\n"
           "                     from --seed\n"
           "  --seed N           the seed of --start random and of the noise (default: 1)\n" +
           REALISM_USAGE +
           "  --robots N         a team of N robots (1 to 256) in one world, learning one grid;\n"
           "                     --start, --drive and --controller once for all or once per\n"
           "                     robot; robots not given a start are drawn from --seed; the\n"
           "                     keys u, j, o and l drive robot 1 unless a file or program does\n"
           "  --team-controller CMD  one program for the whole team, as robotnav-headless runs "
           "it\n" +
           THREADS_USAGE +
           "  -display D, -geometry G, -direct, -indirect, -iconic, -gldebug, -sync\n"
           "                     GLUT's own options, handed on to it\n"
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 at Escape, a closed window or the end of --seconds; 2 for a bad\n"
           "command line, drive file, record file or output folder; 3 after a controller fault;\n"
           "130 when interrupted (SIGINT, SIGTERM or SIGHUP) with options given, the record and\n"
           "outputs of the steps so far written; 1 when one of them could not be written.\n";
}

std::string windowVersion() {
    // ROBOTNAV_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return "robotnav " ROBOTNAV_VERSION "\n";
}

// Returns the problem to report, or an empty text when the program may go on. The rules hold
// references to `options` and to locals of this function, so they must not outlive the call.
std::string parseWindowOptions(int argc, const char* const* argv, WindowOptions& options) {
    // Clears whatever the caller left in it, so that an option not given has its default.
    options = WindowOptions{};
    // Makes a reader for an option without a value: it ignores its argument, sets the given bool
    // and reports no problem.
    const auto flag = [](bool& set) {
        return [&set](const std::string&) {
            set = true;
            return std::string();
        };
    };
    std::vector<OptionRule> rules = runChoiceRules(options);
    rules.push_back(
        {{"--speed"}, true, [&](const std::string& v) { return readSpeed(v, options.speed); }});
    rules.push_back({{"--show-rays"}, false, flag(options.showRays)});
    for (OptionRule& rule : teamChoiceRules(options)) rules.push_back(std::move(rule));
    rules.push_back({{"--follow"}, false, [&options](const std::string&) {
                         // Robots are numbered from 1 on the command line and from 0 in
                         // `followed`, so this is robot 1.
                         options.followed = 0;
                         return std::string();
                     }});
    rules.push_back({{"--follow-robot"}, true, [&options](const std::string& value) {
                         int robot = 0;
                         const std::string problem =
                             readWholeNumber("--follow-robot", value, MAX_ROBOTS, robot);
                         // --follow-robot 3 stores index 2. This is the same field that --follow
                         // sets, so the reader that runs last decides.
                         options.followed = robot - 1;
                         return problem;
                     }});
    rules.push_back({{"--help", "-h"}, false, flag(options.help), true});
    rules.push_back({{"--version"}, false, flag(options.version), true});
    // Whether a word of the command line is an option of this program's own.
    bool ours = false;
    // Wraps the readers added so far so that each also sets `ours`. The loop has to stay after the
    // program's own rules and before GLUT's, or a lone -geometry would count as an option of this
    // program. The old reader is copied into the new one, which replaces it in the rule.
    for (OptionRule& rule : rules)
        rule.read = [read = rule.read, &ours](const std::string& value) {
            ours = true;
            return read(value);
        };
    std::vector<std::string>& glut = options.glutArguments;
    for (const char* name : GLUT_OPTIONS_WITH_VALUE)
        rules.push_back({{name}, true, [name, &glut](const std::string& value) {
                             // The name and its value go in as two separate words, the form in
                             // which GLUT expects them in its argument list. `name` is captured by
                             // value because the loop variable is gone when the reader runs.
                             glut.insert(glut.end(), {name, value});
                             return std::string();
                         }});
    for (const char* name : GLUT_FLAGS)
        rules.push_back({{name}, false, [name, &glut](const std::string&) {
                             glut.push_back(name);
                             return std::string();
                         }});

    std::vector<OtherWord> others;
    const std::string problem = readCommandLine(argc, argv, rules, others, true);
    // Help and version return before the stray words and the combinations of options are checked
    // below.
    if (!problem.empty() || options.help || options.version) return problem;
    // Without options of its own the program is the interactive one, which leaves to GLUT every
    // word of its command line and ignores what GLUT does not take. With them, each word is read.
    if (!ours) {
        // main prints these words in a warning and starts the window anyway.
        for (const OtherWord& word : others) options.ignored.push_back(word.text);
        return "";
    }
    // Only the first stray word is reported. One that looks like an option gets the unknown-option
    // message, and any other the hint about the map.
    if (!others.empty() && !others[0].unknownOption.empty())
        return unknownOption(others[0].unknownOption);
    if (!others.empty())
        return "unexpected argument '" + printableName(others[0].text) +
               "' (the map is sensors.jpg in the working folder)";
    std::string choicesProblem = checkRunChoices(options);
    // Checked after the whole line is read, because --robots may follow --follow-robot. With 3
    // robots, --follow-robot 4 is stored as 3 and refused, while 3 is stored as 2 and passes. The
    // -1 for no robot passes too. An earlier problem is kept and not overwritten.
    if (choicesProblem.empty() && options.followed >= options.robots)
        choicesProblem = "--follow-robot " + std::to_string(options.followed + 1) +
                         ": the team has " + std::to_string(options.robots) +
                         (options.robots == 1 ? " robot" : " robots");
    return choicesProblem;
}

// Expects at least one word, as main makes sure, since an empty list would leave a gap where the
// names belong.
std::string ignoredWordsWarning(const std::vector<std::string>& words) {
    constexpr std::size_t SHOWN = 10;
    std::string named;
    for (std::size_t i = 0; i < words.size() && i < SHOWN; ++i)
        named += (i > 0 ? " '" : "'") + printableName(words[i]) + "'";
    // With 12 words, the first 10 are named and " and 2 more" follows; with exactly 10 nothing is
    // added.
    if (words.size() > SHOWN) named += " and " + std::to_string(words.size() - SHOWN) + " more";
    return "warning: ignored, neither options of robotnav nor of GLUT: " + named +
           " (the map is sensors.jpg in the working folder; robotnav --help lists the options)";
}
