#include "headless/headless_run.h"

#include <chrono>

#include "headless/progress_line.h"
#include "image/printable_text.h"
#include "session/controller_process.h"
#include "session/state_line.h"
#include "session/stop_request.h"
#include "world/robot_world.h"

namespace {

// Seconds a controller gets to end by itself once its input is closed at the end of a run.
constexpr double CONTROLLER_GRACE = 1.0;

}  // namespace

int runSteps(RobotWorld& world, const RunOptions& options, const RunPlan& plan, TrackFile& track,
             TrackLayer& layer, CoverageFile& coverage, RunSummary& summary) {
    const auto start = std::chrono::steady_clock::now();
    int status = EXIT_COMPLETED;
    summary.ended = "completed";
    ControllerProcess controller;
    if (!options.controller.empty()) {
        const std::string problem = controller.start(options.controller);
        if (!problem.empty()) {
            summary.ended = "controller fault at step 0: " + problem;
            status = EXIT_CONTROLLER_FAULT;
        }
    }
    ProgressLine progress;
    std::size_t cursor = 0;
    DriveKeys keys;
    bool collided = false;
    long long n = 0;
    const auto interrupted = [&] {
        summary.ended = "interrupted at step " + std::to_string(n);
        status = EXIT_INTERRUPTED;
    };
    for (; status == EXIT_COMPLETED && n < plan.steps; ++n) {
        if (stopRequested()) {
            interrupted();
            break;
        }
        if (plan.timeline) keys = plan.timeline->keysAt(n, cursor);
        if (!options.controller.empty() && n % options.exchangeEvery == 0) {
            std::string answer;
            std::string problem =
                controller.exchange(stateLine(world, n, collided), options.answerTimeout, answer);
            if (problem.empty()) {
                problem = printableText(DriveKeys::parse(answer, keys));
                if (!problem.empty())
                    problem = "it answered '" + printableText(answer) + "': " + problem;
            }
            if (!problem.empty() && stopRequested()) {
                interrupted();
                break;
            }
            if (!problem.empty()) {
                summary.ended = "controller fault at step " + std::to_string(n) + ": " + problem;
                status = EXIT_CONTROLLER_FAULT;
                break;
            }
        }
        collided = world.advance(STEP_SECONDS, keys);
        summary.collisions += collided;
        track.add(world, n, collided);
        layer.add(world, n, collided);
        coverage.add(world, n);
        progress.update(n + 1);
    }
    progress.finish();
    summary.steps = n;
    summary.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    controller.stop(status == EXIT_COMPLETED ? CONTROLLER_GRACE : 0.0);
    countMarks(world, summary);
    return status;
}
