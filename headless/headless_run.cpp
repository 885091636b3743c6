/*
 * Takes the world through a course: get the keys, advance the team, record the step. A failed
 * launch, a fault or a stop request changes the status and ends the loop, yet the closing lines
 * still run, so step count, wall time and controller shutdown are settled either way.
 */
#include "headless/headless_run.h"

#include <chrono>
#include <memory>
#include <vector>

#include "headless/progress_line.h"
#include "session/step_keys.h"
#include "session/stop_request.h"
#include "world/robot_world.h"
#include "world/team_threads.h"

int runSteps(RobotWorld& world, const RunOptions& options, const RunCourse& course,
             RunRecorder& recorder, RunEnd& end) {
    const auto start = std::chrono::steady_clock::now();
    int status = EXIT_COMPLETED;
    end.ended = "completed";
    RobotKeys robotKeys(options, course.drives);
    const std::string problem = robotKeys.launch();
    if (!problem.empty()) {
        end.ended = problem;
        status = EXIT_CONTROLLER_FAULT;
    }
    const std::size_t robots = std::size_t(world.robotCount());
    const std::unique_ptr<TeamThreads> threads = TeamThreads::forTeam(int(robots), options.threads);
    ProgressLine progress;
    std::vector<DriveKeys> keys(robots);
    // Filled by one step and handed to keysFor before the next.
    std::vector<Contact> contacts(robots);
    long long n = 0;
    for (; status == EXIT_COMPLETED && n < course.steps; ++n) {
        const StepKeys::Outcome outcome =
            stopRequested() ? StepKeys::Outcome::INTERRUPTED
                            : robotKeys.keysFor(world, n, contacts.data(), keys.data(), end.ended);
        if (outcome == StepKeys::Outcome::INTERRUPTED) {
            end.ended = interruptedAt(n);
            status = EXIT_INTERRUPTED;
        }
        if (outcome == StepKeys::Outcome::FAULT) status = EXIT_CONTROLLER_FAULT;
        // Leaving before ++n keeps n equal to the steps advanced: a fault at n = 5 means steps 0
        // to 4 ran.
        if (status != EXIT_COMPLETED) break;
        world.advanceTeam(STEP_SECONDS, keys.data(), contacts.data(), threads.get());
        recorder.step(world, n, keys.data(), contacts.data());
        progress.update(n + 1);
    }
    progress.finish();
    end.steps = n;
    // Measured before the controllers are stopped, so their grace period isn't counted.
    end.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double grace = status == EXIT_COMPLETED ? CONTROLLER_GRACE : 0.0;
    robotKeys.stop(grace);
    return status;
}
