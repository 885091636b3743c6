#include "session/run_choices.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"

namespace {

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

std::string readExchangeEvery(const std::string& text, long long& every) {
    long long count = 0;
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
    if (!(value > 0.0) || value > MAX_TIMEOUT)
        return "--timeout takes seconds above 0 and up to a day, not '" + printableText(text) + "'";
    timeout = value;
    return "";
}

namespace {

std::string readRunChoice(const std::string& name, const std::string& value, RunChoices& choices) {
    if (name == "--drive") {
        if (value.empty()) return "--drive needs a file";
        choices.drivePath = value;
    } else if (name == "--controller") {
        if (value.empty()) return "--controller needs a command";
        choices.controller = value;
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
        const std::string problem = parseStart(value, choices.start);
        if (!problem.empty()) return "--start: " + problem;
    } else if (name == "--seed") {
        const std::string problem = parseSeed(value, choices.seed);
        if (!problem.empty()) return "--seed: " + problem;
        choices.seedGiven = true;
    }
    return "";
}

constexpr const char* RUN_CHOICE_NAMES[] = {"--drive",  "--controller", "--seconds",
                                            "--out",    "--every",      "--timeout",
                                            "--record", "--start",      "--seed"};

}  // namespace

std::vector<OptionRule> runChoiceRules(RunChoices& choices) {
    std::vector<OptionRule> rules;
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

std::string checkRunChoices(const RunChoices& choices) {
    if (!choices.drivePath.empty() && !choices.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    return "";
}
