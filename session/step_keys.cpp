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
            controller_.exchange(stateLine(world, n, collided), plan_.answerTimeout, answer);
        if (problem.empty()) {
            problem = printableText(DriveKeys::parse(answer, held_));
            if (!problem.empty())
                problem = "it answered '" + printableText(answer) + "': " + problem;
        }
        if (!problem.empty() && stopRequested()) return Outcome::INTERRUPTED;
        if (!problem.empty()) {
            fault = faultAt(n, problem);
            return Outcome::FAULT;
        }
    }
    keys = held_;
    return Outcome::KEYS;
}

namespace {

constexpr const char* INTERRUPTED_AT = "interrupted at step ";

}  // namespace

std::string interruptedAt(long long n) {
    return INTERRUPTED_AT + std::to_string(n);
}

bool endedByInterruption(const std::string& ended) {
    return ended.rfind(INTERRUPTED_AT, 0) == 0;
}
