#include "session/step_keys.h"

#include "image/printable_text.h"
#include "session/state_line.h"
#include "session/stop_request.h"

namespace {

std::string faultAt(long long n, const std::string& problem) {
    return "controller fault at step " + std::to_string(n) + ": " + problem;
}

}  // namespace

std::string StepKeys::start() {
    if (plan_.controller.empty()) return "";
    const std::string problem = controller_.start(plan_.controller);
    return problem.empty() ? "" : faultAt(0, problem);
}

StepKeys::Outcome StepKeys::keysFor(const RobotWorld& world, long long n, bool collided,
                                    DriveKeys& keys, std::string& fault) {
    if (plan_.timeline) keys = plan_.timeline->keysAt(n, cursor_);
    if (plan_.controller.empty() || n % plan_.exchangeEvery != 0) return Outcome::KEYS;
    std::string answer;
    std::string problem =
        controller_.exchange(stateLine(world, n, collided), plan_.answerTimeout, answer);
    if (problem.empty()) {
        problem = printableText(DriveKeys::parse(answer, keys));
        if (!problem.empty()) problem = "it answered '" + printableText(answer) + "': " + problem;
    }
    if (problem.empty()) return Outcome::KEYS;
    if (stopRequested()) return Outcome::INTERRUPTED;
    fault = faultAt(n, problem);
    return Outcome::FAULT;
}

std::string interruptedAt(long long n) {
    return "interrupted at step " + std::to_string(n);
}
