#include "session/step_keys.h"

#include "image/printable_text.h"
#include "session/state_line.h"
#include "session/stop_request.h"

std::string controllerFaultAt(long long n, const std::string& problem) {
    return "controller fault at step " + std::to_string(n) + ": " + problem;
}

std::vector<std::string> teamEnvironment(int k, int robots) {
    return {"ROBOTNAV_ROBOT=" + std::to_string(k + 1), "ROBOTNAV_ROBOTS=" + std::to_string(robots)};
}

std::string StepKeys::start() {
    if (plan_.controller.empty()) return "";
    const std::string problem = controller_.start(plan_.controller, environment_);
    return problem.empty() ? "" : controllerFaultAt(0, problem);
}

StepKeys::Outcome StepKeys::keysFor(const Robot& robot, long long n, bool collided, DriveKeys& keys,
                                    std::string& fault) {
    if (!drives()) return Outcome::KEYS;
    if (plan_.timeline) {
        held_ = plan_.timeline->keysAt(n);
        if (!plan_.timeline->problem().empty()) {
            fault =
                "drive file fault at step " + std::to_string(n) + ": " + plan_.timeline->problem();
            return Outcome::FAULT;
        }
    }
    if (!plan_.controller.empty() && n % plan_.exchangeEvery == 0) {
        std::string answer;
        std::string problem =
            controller_.exchange(stateLine(robot, n, collided), plan_.answerTimeout, answer);
        if (problem.empty()) {
            problem = printableText(DriveKeys::parse(answer, held_));
            if (!problem.empty())
                problem = "it answered '" + printableText(answer) + "': " + problem;
        }
        if (!problem.empty() && stopRequested()) return Outcome::INTERRUPTED;
        if (!problem.empty()) {
            fault = controllerFaultAt(n, problem);
            return Outcome::FAULT;
        }
    }
    keys = held_;
    return Outcome::KEYS;
}

std::string interruptedAt(long long n) {
    return "interrupted at step " + std::to_string(n);
}
