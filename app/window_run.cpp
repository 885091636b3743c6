/*
 * Carries one run from its command line to the exit of the process, frame by frame. prepare builds
 * the key source and the recorder that the other calls use without a null check, so it must come
 * first and succeed. Within a frame, beginFrame renews the time budget, keysForNextStep fills
 * keys_ for step steps_, and advance runs them, refills contacts_ and counts the step; those
 * contacts go into the next request for keys. A fault or a late answer stops only the steps: the
 * window goes on until end is called.
 */
#include "app/window_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/printable_text.h"
#include "session/exit_status.h"
#include "session/standard_output.h"
#include "session/stop_request.h"
#include "world/robot_world.h"

WindowRun* windowRun = nullptr;

namespace {

// The wall time a frame may spend on steps before it is presented: a slow controller slows the
// simulated clock, never the window.
constexpr double FRAME_STEP_BUDGET = 0.05;
// A controller's answer late by more than this is waited for in the open: said once on stderr,
// shown over the scene until it comes, and a run ended meanwhile ends with the controller's fault.
constexpr double WAIT_SHOWN_AFTER = 1.0;

void say(const std::string& what) {
    std::fprintf(stderr, "robotnav: %s\n", what.c_str());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// %g drops trailing zeros: 30.0 gives "30 s", 0.5 gives "0.5 s".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

std::string WindowRun::prepare(const WindowOptions& options) {
    options_ = options;
    const std::string problem = readRunDrives(options_, drives_);
    if (!problem.empty()) return problem;
    sources_ = std::make_unique<RobotKeys>(options_, drives_);
    recorder_ = std::make_unique<RunRecorder>(
        RecorderPaths{options_.recordPath, options_.drivePaths, options_.outDir,
                      realismArguments(options_.realism, options_.seed)},
        options_.steps >= 0 ? options_.steps : TrackLayer::UNKNOWN_STEPS, options_.robots);
    // One slot a robot: keysFor and advanceTeam get bare pointers without a length, so the world
    // must hold this many robots.
    keys_.assign(std::size_t(options_.robots), DriveKeys());
    contacts_.assign(std::size_t(options_.robots), Contact());
    return "";
}

std::string WindowRun::robotsStand() const {
    return options_.robots == 1 ? "the robot stands" : "the robots stand";
}

std::string WindowRun::makeFiles() {
    return recorder_->open();
}

void WindowRun::abandon() {
    recorder_->abandon();
}

void WindowRun::begin(const RobotWorld& world, const std::vector<StartPose>& starts) {
    recorder_->begin(world, starts, options_.seed, options_.realism);
    threads_ = TeamThreads::forTeam(world.robotCount(), options_.threads);
    // Taken before the launch below, so the wall time given to the recorder at the end includes
    // starting the controllers.
    runStart_ = frameStart_ = std::chrono::steady_clock::now();
    const std::string ignored = ": the keys u, j, o and l are ignored";
    if (options_.drivePaths.size() == 1)
        say("the wheels follow the drive file '" + printableName(options_.drivePath) + "'" +
            ignored);
    if (options_.drivePaths.size() > 1) {
        std::string names;
        for (const std::string& path : options_.drivePaths)
            names += (names.empty() ? "'" : ", '") + printableName(path) + "'";
        say("the wheels follow the drive files " + names + ignored);
    }
    if (!options_.controllers.empty())
        say(std::string("the wheels follow the controller") + (options_.robots > 1 ? "s" : "") +
            ignored);
    if (!options_.teamController.empty()) say("the wheels follow the team controller" + ignored);
    const std::string problem = sources_->launch();
    if (!problem.empty()) halt(problem);
}

// `fault` must not be empty: a non-empty fault_ is the halted state itself, and an empty one would
// let the steps go on.
void WindowRun::halt(const std::string& fault) {
    fault_ = fault;
    say(fault_);
    say(robotsStand() + " still; Escape ends the program");
}

// After WAITING, steps_ has not moved, so the next frame asks again for the same step.
bool WindowRun::keysForNextStep(const RobotWorld& world, DriveKeys typed) {
    if (halted() || stopRequested()) return false;
    if (options_.steps >= 0 && steps_ >= options_.steps) return false;
    // With 0.03 s of the frame gone, 0.02 s is left for keysFor; at 0.06 s the step is put off to
    // a later frame. Without beginFrame renewing frameStart_, no step would run once the first
    // 0.05 s had passed.
    const double budgetLeft = FRAME_STEP_BUDGET - secondsSince(frameStart_);
    if (budgetLeft < 0.0) return false;
    std::string fault;
    if (!sources_->drives(0)) keys_[0] = typed;
    const StepKeys::Outcome outcome =
        sources_->keysFor(world, steps_, contacts_.data(), keys_.data(), fault, budgetLeft);
    if (outcome != StepKeys::Outcome::WAITING) waiting_ = false;
    switch (outcome) {
        case StepKeys::Outcome::KEYS:
            return true;
        case StepKeys::Outcome::WAITING:
            // Only the first WAITING sets the start; setting it at each frame would begin the
            // count towards WAIT_SHOWN_AFTER anew.
            if (!waiting_) waitStart_ = std::chrono::steady_clock::now();
            waiting_ = waitedLastFrame_ = true;
            // waitTold_ is not cleared when the answer comes, so a later wait in the same run is
            // shown by notice but not said again.
            if (waitShown() && !waitTold_) {
                waitTold_ = true;
                say("waiting for the controller's answer to step " + std::to_string(steps_) +
                    " (it may take " + secondsText(options_.answerTimeout) +
                    "); Escape ends the run");
            }
            return false;
        case StepKeys::Outcome::FAULT:
            halt(fault);
            return false;
        case StepKeys::Outcome::INTERRUPTED:
            return false;
    }
    return false;
}

bool WindowRun::waitShown() const {
    return waiting_ && secondsSince(waitStart_) > WAIT_SHOWN_AFTER;
}

std::string WindowRun::notice() const {
    if (halted()) return fault_ + "; " + robotsStand() + " still, Escape ends the program";
    if (!waitShown()) return "";
    return "waiting for the controller's answer to step " + std::to_string(steps_) + ": " +
           secondsText(std::floor(secondsSince(waitStart_))) + " of the " +
           secondsText(options_.answerTimeout) + " it may take; Escape ends the run";
}

// Runs whatever keys_ holds, so keysForNextStep must just have returned true. The recorder gets
// the step's index counted from 0, hence the increment after it.
bool WindowRun::advance(RobotWorld& world, double dt) {
    world.advanceTeam(dt, keys_.data(), contacts_.data(), threads_.get());
    recorder_->step(world, steps_, keys_.data(), contacts_.data());
    ++steps_;
    return std::any_of(contacts_.begin(), contacts_.end(),
                       [](const Contact& contact) { return contact.any(); });
}

// The first call returns `seconds` itself. Started at 10 with speed 2 and 1 s held, a call at 16
// gives 10 + (16 - 10 - 1) * 2 = 20.
double WindowRun::clockTarget(double seconds) {
    if (!clockStarted_) {
        clockStarted_ = true;
        clockStart_ = lastClockSeconds_ = seconds;
    }
    // A step held for the controller's answer holds the clock: once the answer comes, the run
    // goes on at its pace instead of running the steps of the wait in a rush.
    if (waitedLastFrame_) heldSeconds_ += seconds - lastClockSeconds_;
    waitedLastFrame_ = false;
    lastClockSeconds_ = seconds;
    return clockStart_ + (seconds - clockStart_ - heldSeconds_) * options_.speed;
}

void WindowRun::afterFrame(const RobotWorld& world) {
    // A reader of standard output that has gone ends the run as a stop request does, and then
    // the program quietly, as it ends the window without options.
    if (stopRequested() || (std::ferror(stdout) && standardOutputReaderGone()))
        end(world, EXIT_INTERRUPTED, interruptedAt(steps_));
    // end does not return, so a stop request arriving with the last step counts as an
    // interruption, not a completion.
    if (options_.steps >= 0 && steps_ >= options_.steps) end(world, EXIT_COMPLETED);
}

void WindowRun::end(const RobotWorld& world, int status, const std::string& ended) {
    // Once: what the exit itself sets off (the window's closing) finds no run left to end.
    windowRun = nullptr;
    // Must precede the halted() test below: setting fault_ here is what turns an ending during a
    // long wait into a controller fault.
    if (status == EXIT_COMPLETED && ended.empty() && waitShown()) {
        fault_ = unansweredAtEnd(steps_, secondsSince(waitStart_));
        say(fault_);
    }
    if (status == EXIT_COMPLETED && halted()) status = EXIT_CONTROLLER_FAULT;
    const std::string endedBy = !ended.empty() ? ended : halted() ? fault_ : "completed";
    // Read before the controllers are stopped, so their grace period does not lengthen the run's
    // recorded time.
    const double wallSeconds = secondsSince(runStart_);
    // A fault has already changed the status, so only a run that completed without one grants the
    // grace.
    sources_->stop(status == EXIT_COMPLETED ? CONTROLLER_GRACE : 0.0);
    if (status == EXIT_INTERRUPTED && !standardOutputReaderGone()) say(endedBy);
    const std::vector<std::string> problems =
        recorder_->finish(world, steps_, wallSeconds, endedBy);
    for (const std::string& problem : problems) say(problem);
    // A failed output replaces only a completed status; a controller fault or an interruption
    // keeps its own.
    if (!problems.empty() && status == EXIT_COMPLETED) status = EXIT_OUTPUT_FAILED;
    std::exit(finishStandardOutput("robotnav", status));
}
