#include "headless/headless_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "headless/progress_line.h"
#include "session/step_keys.h"
#include "session/stop_request.h"
#include "session/team_keys.h"
#include "world/robot_world.h"
#include "world/team_threads.h"

int runSteps(RobotWorld& world, const RunOptions& options, const RunCourse& course,
             RunRecorder& recorder, RunEnd& end) {
    const auto start = std::chrono::steady_clock::now();
    const int count = world.robotCount();
    const bool team = count > 1;
    int status = EXIT_COMPLETED;
    end.ended = "completed";
    // One source of keys a robot, each with its drive file or its own controller.
    std::vector<std::unique_ptr<StepKeys>> sources;
    for (int k = 0; k < count; ++k) {
        const std::size_t at = std::size_t(k);
        sources.push_back(std::make_unique<StepKeys>(
            KeySource{course.timelines.empty() ? nullptr : course.timelines[at],
                      course.controllers.empty() ? std::string() : course.controllers[at],
                      options.exchangeEvery, options.answerTimeout},
            team ? teamEnvironment(k, count) : std::vector<std::string>(), k));
    }
    const auto fault = [&](int k, const std::string& what) {
        end.ended = team ? "robot " + std::to_string(k + 1) + ": " + what : what;
        status = EXIT_CONTROLLER_FAULT;
    };
    TeamKeys teamKeys(options.teamController, options.exchangeEvery, options.answerTimeout);
    const bool teamDriven = !options.teamController.empty();
    if (teamDriven) {
        const std::string problem = teamKeys.start(count);
        if (!problem.empty()) {
            end.ended = problem;
            status = EXIT_CONTROLLER_FAULT;
        }
    }
    for (int k = 0; k < count && status == EXIT_COMPLETED; ++k) {
        const std::string problem = sources[std::size_t(k)]->launchController();
        if (!problem.empty()) fault(k, problem);
    }
    std::unique_ptr<TeamThreads> threads;
    if (team && options.threads > 1) threads = std::make_unique<TeamThreads>(options.threads);
    ProgressLine progress;
    const std::size_t robots = std::size_t(count);
    std::vector<DriveKeys> keys(robots);
    std::vector<Contact> contacts(robots);
    std::vector<bool> waiting(robots);
    long long n = 0;
    const auto interrupted = [&] {
        end.ended = interruptedAt(n);
        status = EXIT_INTERRUPTED;
    };
    for (; status == EXIT_COMPLETED && n < course.steps; ++n) {
        if (stopRequested()) {
            interrupted();
            break;
        }
        if (teamDriven) {
            const StepKeys::Outcome outcome =
                teamKeys.keysFor(world, n, contacts.data(), keys.data(), end.ended);
            if (outcome == StepKeys::Outcome::INTERRUPTED) interrupted();
            if (outcome == StepKeys::Outcome::FAULT) status = EXIT_CONTROLLER_FAULT;
        }
        // Every robot's controller is asked before any answer is awaited, so that a team's
        // controllers think side by side.
        std::fill(waiting.begin(), waiting.end(), true);
        for (const double wait : {0.0, StepKeys::UNBOUNDED_WAIT})
            for (int k = 0; k < count && status == EXIT_COMPLETED; ++k) {
                const std::size_t at = std::size_t(k);
                if (!waiting[at]) continue;
                std::string what;
                const StepKeys::Outcome outcome =
                    sources[at]->keysFor(world, n, contacts[at].any(), keys[at], what, wait);
                waiting[at] = outcome == StepKeys::Outcome::WAITING;
                if (outcome == StepKeys::Outcome::INTERRUPTED) interrupted();
                if (outcome == StepKeys::Outcome::FAULT) fault(k, what);
            }
        if (status != EXIT_COMPLETED) break;
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data(), threads.get());
        recorder.step(world, n, keys.data(), contacts.data());
        progress.update(n + 1);
    }
    progress.finish();
    end.steps = n;
    end.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double grace = status == EXIT_COMPLETED ? CONTROLLER_GRACE : 0.0;
    teamKeys.stop(grace);
    for (const std::unique_ptr<StepKeys>& source : sources) source->stop(grace);
    return status;
}
