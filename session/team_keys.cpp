#include "session/team_keys.h"

#include "image/printable_text.h"
#include "session/state_line.h"
#include "session/stop_request.h"
#include "world/robot_world.h"

std::string TeamKeys::start(int robots) {
    const std::string problem =
        controller_.launch(command_, {"ROBOTNAV_ROBOTS=" + std::to_string(robots)});
    return problem.empty() ? "" : controllerFaultAt(0, problem);
}

StepKeys::Outcome TeamKeys::keysFor(const RobotWorld& world, long long n, const Contact* contacts,
                                    DriveKeys* keys, std::string& fault) {
    if (n % every_ != 0) return StepKeys::Outcome::KEYS;
    const int count = world.robotCount();
    const auto failed = [&](const std::string& who, const std::string& problem) {
        if (stopRequested()) return StepKeys::Outcome::INTERRUPTED;
        fault = who + controllerFaultAt(n, problem);
        return StepKeys::Outcome::FAULT;
    };
    if (controller_.answeredAhead())
        return failed("", "it answered more lines than the " + std::to_string(count) +
                              " robots before this exchange");
    std::string lines;
    for (int k = 0; k < count; ++k) lines += stateLine(world, n, contacts[std::size_t(k)].any(), k);
    // One timeout for the whole exchange, all the robots' answers.
    controller_.ask(lines, timeout_);
    for (int k = 0; k < count; ++k) {
        std::string answer;
        std::string problem;
        if (controller_.awaitAnswer(StepKeys::UNBOUNDED_WAIT, answer, problem) ==
            ControllerProcess::Reply::ANSWERED) {
            problem = printableText(DriveKeys::parse(answer, keys[k]));
            if (!problem.empty())
                problem = "it answered '" + printableText(answer) + "': " + problem;
        }
        if (!problem.empty()) return failed("robot " + std::to_string(k + 1) + ": ", problem);
    }
    return StepKeys::Outcome::KEYS;
}
