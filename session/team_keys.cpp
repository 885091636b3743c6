/*
 * Drives a whole team through one controller process. An exchange sends the state lines together
 * and collects the answers one by one; asked_ and answered_ let a later call resume where an
 * earlier one ran out of time.
 */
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
                                    DriveKeys* keys, std::string& fault, double wait) {
    // Between exchanges nothing is written, so the caller's array itself holds the last answers
    // and must be kept from step to step.
    if (n % every_ != 0) return StepKeys::Outcome::KEYS;
    const int count = world.robotCount();
    const auto failed = [&](const std::string& who, const std::string& problem) {
        // Ends the exchange before reporting, and lets a stop request take precedence over the
        // fault.
        asked_ = -1;
        if (stopRequested()) return StepKeys::Outcome::INTERRUPTED;
        fault = who + controllerFaultAt(n, problem);
        return StepKeys::Outcome::FAULT;
    };
    if (asked_ != n) {
        // Answers are matched to robots only by their order, so a surplus line left from before
        // would be taken as robot 1's answer and shift the others by one.
        if (controller_.answeredAhead())
            return failed("", "it answered more lines than the " + std::to_string(count) +
                                  " robots before this exchange");
        std::string lines;
        for (int k = 0; k < count; ++k)
            lines += stateLine(world, n, contacts[std::size_t(k)].any(), k);
        // One timeout for the whole exchange, all the robots' answers.
        controller_.ask(lines, timeout_);
        asked_ = n;
        answered_ = 0;
    }
    // Shared by all the robots' waits: if `wait` is 0.5 s and robot 1 takes 0.3 s, 0.2 s remains
    // for the rest.
    const WaitBound bound(wait);
    // With three robots and two answers in, WAITING leaves answered_ at 2 and the next call starts
    // at k = 2. The first two answers are already in `keys`, so that call needs the same array.
    for (int k = answered_; k < count; ++k) {
        std::string answer;
        std::string problem;
        const ControllerProcess::Reply reply =
            controller_.awaitAnswer(bound.left(), answer, problem);
        if (reply == ControllerProcess::Reply::WAITING) return StepKeys::Outcome::WAITING;
        if (reply == ControllerProcess::Reply::ANSWERED) {
            problem = printableText(DriveKeys::parse(answer, keys[k]));
            if (!problem.empty())
                problem = "it answered '" + printableText(answer) + "': " + problem;
        }
        if (!problem.empty()) return failed("robot " + std::to_string(k + 1) + ": ", problem);
        answered_ = k + 1;
    }
    asked_ = -1;
    return StepKeys::Outcome::KEYS;
}
