/*
 * Supplies one robot's keys for a step from a drive file or a controller process. A controller
 * exchange may spread over several calls: asked_ remembers the step being awaited, and held_
 * carries the last keys through the steps in between. The file also words the faults and
 * interruptions that end a run, so that callers report them alike.
 */
#include "session/step_keys.h"

#include <cstdio>

#include "image/printable_text.h"
#include "session/state_line.h"
#include "session/stop_request.h"

std::string controllerFaultAt(long long n, const std::string& problem) {
    return "controller fault at step " + std::to_string(n) + ": " + problem;
}

std::vector<std::string> teamEnvironment(int k, int robots) {
    return {"ROBOTNAV_ROBOT=" + std::to_string(k + 1), "ROBOTNAV_ROBOTS=" + std::to_string(robots)};
}

std::string StepKeys::launchController() {
    if (source_.controller.empty()) return "";
    const std::string problem = controller_.launch(source_.controller, environment_);
    return problem.empty() ? "" : controllerFaultAt(0, problem);
}

// `keys` is written only on the way out with KEYS, so the caller's value survives WAITING, FAULT
// and INTERRUPTED.
StepKeys::Outcome StepKeys::keysFor(const RobotWorld& world, long long n, bool collided,
                                    DriveKeys& keys, std::string& fault, double wait) {
    if (!drives()) return Outcome::KEYS;
    if (source_.timeline) {
        held_ = source_.timeline->keysAt(n, robot_);
        // Checked after keysAt, so that a problem met while reading this very step ends the run
        // before its keys are used.
        if (!source_.timeline->problem().empty()) {
            fault = "drive file fault at step " + std::to_string(n) + ": " +
                    source_.timeline->problem();
            return Outcome::FAULT;
        }
    }
    // With exchangeEvery 5, the controller is asked at steps 0, 5 and 10; steps 6 to 9 reuse
    // held_. The interval must not be 0.
    if (!source_.controller.empty() && n % source_.exchangeEvery == 0) {
        // A repeated call after WAITING finds asked_ equal to n and goes on waiting; sending the
        // state line again would bring a second answer.
        if (asked_ != n)
            controller_.ask(stateLine(world, n, collided, robot_), source_.answerTimeout);
        asked_ = n;
        std::string answer;
        std::string problem;
        switch (controller_.awaitAnswer(wait, answer, problem)) {
            case ControllerProcess::Reply::WAITING:
                return Outcome::WAITING;
            case ControllerProcess::Reply::ANSWERED:
                problem = printableText(DriveKeys::parse(answer, held_));
                if (!problem.empty())
                    problem = "it answered '" + printableText(answer) + "': " + problem;
                break;
            case ControllerProcess::Reply::FAILED:
                break;
        }
        asked_ = -1;
        // Tested before the fault is worded, because a stop signal can itself be why the exchange
        // failed. A good answer is still used when a stop has been requested.
        if (!problem.empty() && stopRequested()) return Outcome::INTERRUPTED;
        if (!problem.empty()) {
            fault = controllerFaultAt(n, problem);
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
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return ended.rfind(INTERRUPTED_AT, 0) == 0;
}

std::string unansweredAtEnd(long long n, double seconds) {
    char waited[32];
    std::snprintf(waited, sizeof waited, "%.1f", seconds);
    return controllerFaultAt(n, std::string("no answer after ") + waited +
                                    " s, when the run was ended (did it flush its answer?)");
}
