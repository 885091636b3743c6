/*
 * Reads a run's command line into one RunChoices and checks that the choices fit together.
 * runChoiceRules and teamChoiceRules only build rules, each tying an option's name to a reader;
 * the values are stored later, when a rule's function is called. checkRunChoices belongs after all
 * of them, as it weighs options against each other and against the number of robots. The readers
 * and the check return an empty string when all is well, otherwise the message to show. The rules
 * refer to the RunChoices they were built for, which must outlive them.
 */
#include "session/run_choices.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "session/usable_processors.h"

namespace {

constexpr double MAX_TIMEOUT = 86400.0;
constexpr long long MAX_EVERY = 1000000000;

// A whole number of at most 10 plain digits ("10", not "1e1", "0x10", "+1" or "1.0").
bool parseCount(const std::string& text, long long& value) {
    // Ten digits come to 9999999999 at most, which fits a long long, so stoll below cannot throw
    // for its range; the digit check rules out text it could not read.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return true;
}

}  // namespace

std::string readExchangeEvery(const std::string& text, long long& every) {
    long long count = 0;
    // The upper bound is still needed after parseCount, whose ten digits reach past it: 1000000000
    // passes and 1000000001 is refused. `every` keeps its value on a refusal.
    if (!parseCount(text, count) || count < 1 || count > MAX_EVERY)
        return "--every takes a whole number of steps from 1 on, not '" + printableText(text) + "'";
    every = count;
    return "";
}

std::string readAnswerTimeout(const std::string& text, double& timeout) {
    DecimalSeconds seconds;
    const std::string problem = readDecimalSeconds(text, seconds);
    if (!problem.empty()) return "--timeout: " + problem;
    const double value = seconds.value();
    // Written as !(value > 0.0) so that a value that is not a number would be refused as well.
    // Exactly 86400 passes.
    if (!(value > 0.0) || value > MAX_TIMEOUT)
        return "--timeout takes seconds above 0 and up to a day, not '" + printableText(text) + "'";
    timeout = value;
    return "";
}

namespace {

std::string readRunChoice(const std::string& name, const std::string& value, RunChoices& choices) {
    if (name == "--drive") {
        if (value.empty()) return "--drive needs a file";
        // The single field keeps the first file and the list keeps them all. As empty values are
        // refused above, a non-empty drivePath means that --drive was given at all, which
        // checkRunChoices relies on; controller works the same way.
        if (choices.drivePaths.empty()) choices.drivePath = value;
        choices.drivePaths.push_back(value);
    } else if (name == "--controller") {
        if (value.empty()) return "--controller needs a command";
        if (choices.controllers.empty()) choices.controller = value;
        choices.controllers.push_back(value);
    } else if (name == "--record") {
        if (value.empty()) return "--record needs a file";
        choices.recordPath = value;
    } else if (name == "--out") {
        if (value.empty()) return "--out needs a folder";
        choices.outDir = value;
    } else if (name == "--seconds") {
        const std::string problem = readRunSteps(value, choices.steps);
        if (!problem.empty()) return "--seconds: " + problem;
    } else if (name == "--every") {
        return readExchangeEvery(value, choices.exchangeEvery);
    } else if (name == "--timeout") {
        return readAnswerTimeout(value, choices.answerTimeout);
    } else if (name == "--start") {
        // Parsed into a local first, so that a start that cannot be read leaves neither `start`
        // nor `starts` changed.
        StartChoice start;
        const std::string problem = parseStart(value, start);
        if (!problem.empty()) return "--start: " + problem;
        if (choices.starts.empty()) choices.start = start;
        choices.starts.push_back(start);
    } else if (name == "--seed") {
        const std::string problem = parseSeed(value, choices.seed);
        if (!problem.empty()) return "--seed: " + problem;
        // Tells a seed that was asked for from the one `choices` began with, even when the two
        // numbers are equal.
        choices.seedGiven = true;
    }
    return "";
}

// Each name here needs its own branch in readRunChoice, which accepts a name it does not know
// without storing anything.
constexpr const char* RUN_CHOICE_NAMES[] = {"--drive",  "--controller", "--seconds",
                                            "--out",    "--every",      "--timeout",
                                            "--record", "--start",      "--seed"};

}  // namespace

std::vector<OptionRule> runChoiceRules(RunChoices& choices) {
    std::vector<OptionRule> rules;
    // `name` is captured as a copy of the pointer, which stays good after the loop because it
    // points to a string literal; `choices` is captured by reference.
    for (const char* name : RUN_CHOICE_NAMES)
        rules.push_back({{name}, true, [name, &choices](const std::string& value) {
                             return readRunChoice(name, value, choices);
                         }});
    for (const char* name : REALISM_OPTION_NAMES)
        rules.push_back({{name}, true, [name, &choices](const std::string& value) {
                             return readRealismOption(name, value, choices.realism);
                         }});
    return rules;
}

// Reads a whole number from 1 to `most`. As `most` is an int, the number fits one once it has
// passed the check, and `value` is written only then.
std::string readWholeNumber(const char* name, const std::string& text, int most, int& value) {
    long long number = 0;
    if (!parseCount(text, number) || number < 1 || number > most)
        return std::string(name) + " takes a whole number from 1 to " + std::to_string(most) +
               ", not '" + printableText(text) + "'";
    value = int(number);
    return "";
}

std::vector<OptionRule> teamChoiceRules(RunChoices& choices) {
    return {{{"--robots"},
             true,
             [&choices](const std::string& text) {
                 return readWholeNumber("--robots", text, MAX_ROBOTS, choices.robots);
             }},
            {{"--team-controller"},
             true,
             [&choices](const std::string& value) {
                 choices.teamController = value;
                 return value.empty() ? std::string("--team-controller needs a command")
                                      : std::string();
             }},
            {{"--threads"}, true, [&choices](const std::string& text) {
                 // The limit is asked for when the option is read, not when the rules are built.
                 // On 8 usable processors "8" is taken and "9" refused.
                 return readWholeNumber("--threads", text, int(usableProcessors()),
                                        choices.threads);
             }}};
}

const char* const THREADS_USAGE =
    "  --threads T        step a team's robots on T threads, 1 to the processors this\n"
    "                     run may use (default: 1); the run is the same bytes with any T\n";

std::string countOfRobots(int robots) {
    return std::to_string(robots) + (robots == 1 ? " robot" : " robots");
}

// Returns the first conflict found, so a command line with several shows them one at a time.
std::string checkRunChoices(const RunChoices& choices) {
    if (!choices.drivePath.empty() && !choices.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    const std::size_t robots = std::size_t(choices.robots);
    const auto count = [&](const char* option, std::size_t given) -> std::string {
        // With 3 robots, 0, 1 or 3 values pass, and 2 give "2 --drive given for 3 robots: ...".
        // This is what lets oneOrEach index its list by robot.
        if (given <= 1 || given == robots) return "";
        return std::to_string(given) + " " + option + " given for " +
               countOfRobots(choices.robots) + ": give one for all of them or one for each";
    };
    std::string problem = count("--drive", choices.drivePaths.size());
    if (problem.empty()) problem = count("--controller", choices.controllers.size());
    if (!problem.empty()) return problem;
    const std::size_t starts = choices.starts.size();
    // Starts follow a stricter rule than drives: one start for several robots passes only when it
    // is random. With 3 robots a single fixed start is refused, while a lone robot may take either
    // kind.
    if (starts > 0 && starts != robots && !(starts == 1 && choices.start.random))
        return std::to_string(starts) + " --start given for " + countOfRobots(choices.robots) +
               ": give one for each, or --start random";
    // The single fields are enough here, since each is non-empty as soon as its option was given
    // once.
    if (!choices.teamController.empty() &&
        (!choices.drivePath.empty() || !choices.controller.empty()))
        return "--team-controller drives every robot: it takes no --drive or --controller beside "
               "it";
    return "";
}
