#include "session/run_choices.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "world/robot_world.h"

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

bool isRunChoice(const std::string& name, bool team) {
    if (team && (name == "--robots" || name == "--threads")) return true;
    return name == "--drive" || name == "--controller" || name == "--seconds" || name == "--out" ||
           name == "--every" || name == "--timeout" || name == "--record" || name == "--start" ||
           name == "--seed";
}

std::string optionName(const std::string& arg) {
    return arg.substr(0, arg.find('='));
}

std::string takeOptionValue(int argc, const char* const* argv, int& i, std::string& value) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        return "";
    }
    if (i + 1 >= argc) return arg + " needs a value";
    value = argv[++i];
    return "";
}

std::string readRunChoice(const std::string& name, const std::string& value, RunChoices& choices) {
    if (name == "--drive") {
        if (value.empty()) return "--drive needs a file";
        if (choices.drivePaths.empty()) choices.drivePath = value;
        choices.drivePaths.push_back(value);
    } else if (name == "--controller") {
        if (value.empty()) return "--controller needs a command";
        if (choices.controllers.empty()) choices.controller = value;
        choices.controllers.push_back(value);
    } else if (name == "--robots") {
        long long count = 0;
        if (!parseCount(value, count) || count < 1 || count > MAX_ROBOTS)
            return "--robots takes a whole number from 1 to " + std::to_string(MAX_ROBOTS) +
                   ", not '" + printableText(value) + "'";
        choices.robots = int(count);
    } else if (name == "--threads") {
        long long count = 0;
        if (!parseCount(value, count) || count < 1 || count > MAX_THREADS)
            return "--threads takes a whole number from 1 to " + std::to_string(MAX_THREADS) +
                   ", not '" + printableText(value) + "'";
        choices.threads = int(count);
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
        StartChoice start;
        const std::string problem = parseStart(value, start);
        if (!problem.empty()) return "--start: " + problem;
        if (choices.starts.empty()) choices.start = start;
        choices.starts.push_back(start);
    } else if (name == "--seed") {
        const std::string problem = parseSeed(value, choices.seed);
        if (!problem.empty()) return "--seed: " + problem;
        choices.seedGiven = true;
    } else {
        return "unknown option '" + printableText(name) + "'";
    }
    return "";
}

namespace {

std::string robotsText(int robots) {
    return std::to_string(robots) + (robots == 1 ? " robot" : " robots");
}

}  // namespace

std::string checkRunChoices(const RunChoices& choices) {
    if (!choices.drivePath.empty() && !choices.controller.empty())
        return "--drive and --controller exclude each other: either a timeline or a program holds "
               "the keys";
    const std::size_t robots = std::size_t(choices.robots);
    const auto count = [&](const char* option, std::size_t given) -> std::string {
        if (given <= 1 || given == robots) return "";
        return std::to_string(given) + " " + option + " given for " + robotsText(choices.robots) +
               ": give one for all of them or one for each";
    };
    std::string problem = count("--drive", choices.drivePaths.size());
    if (problem.empty()) problem = count("--controller", choices.controllers.size());
    if (!problem.empty()) return problem;
    const std::size_t starts = choices.starts.size();
    if (starts > 0 && starts != robots && !(starts == 1 && choices.start.random))
        return std::to_string(starts) + " --start given for " + robotsText(choices.robots) +
               ": give one for each, or --start random";
    return "";
}
