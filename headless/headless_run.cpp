#include "headless/headless_run.h"

#include <chrono>

#include "headless/progress_line.h"
#include "session/step_keys.h"
#include "session/stop_request.h"
#include "world/robot_world.h"

int runSteps(RobotWorld& world, const RunOptions& options, const RunCourse& course,
             RunRecorder& recorder, RunEnd& end) {
    const auto start = std::chrono::steady_clock::now();
    int status = EXIT_COMPLETED;
    end.ended = "completed";
    StepKeys source(
        {course.timeline, options.controller, options.exchangeEvery, options.answerTimeout});
    const std::string fault = source.launchController();
    if (!fault.empty()) {
        end.ended = fault;
        status = EXIT_CONTROLLER_FAULT;
    }
    ProgressLine progress;
    DriveKeys keys;
    bool collided = false;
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
        const StepKeys::Outcome outcome = source.keysFor(world, n, collided, keys, end.ended);
        if (outcome == StepKeys::Outcome::INTERRUPTED) {
            interrupted();
            break;
        }
        if (outcome == StepKeys::Outcome::FAULT) {
            status = EXIT_CONTROLLER_FAULT;
            break;
        }
        collided = world.advance(STEP_SECONDS, keys);
        recorder.step(world, n, keys, collided);
        progress.update(n + 1);
    }
    progress.finish();
    end.steps = n;
    end.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    source.stop(status == EXIT_COMPLETED ? CONTROLLER_GRACE : 0.0);
    return status;
}
