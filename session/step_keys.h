#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "session/controller_process.h"
#include "session/drive_file.h"
#include "world/drive_keys.h"

struct RobotWorld;

// Where a run's wheel keys come from, step by step, with one set of rules for every program: a
// drive file's timeline (its keys at step n, the last ones held on after its end), or a program
// at the wheel, asked every `exchangeEvery` steps and its answer held until the next exchange.
// With neither, the keys are the caller's (a keyboard); keysFor leaves them as they are.
struct KeySource {
    DriveTimeline* timeline = nullptr;  // null: no drive file
    std::string controller;             // empty: no controller
    long long exchangeEvery = 1;
    double answerTimeout = 5.0;
};

// Seconds a controller gets to end by itself once its input is closed at the end of a run.
constexpr double CONTROLLER_GRACE = 1.0;

class StepKeys {
  public:
    enum class Outcome { KEYS, WAITING, FAULT, INTERRUPTED };

    // `environment` is added to the controller's ("NAME=VALUE" each): teamEnvironment in a team,
    // whose robot k + 1 these keys drive.
    explicit StepKeys(const KeySource& source, std::vector<std::string> environment = {}, int k = 0)
        : source_(source), environment_(std::move(environment)), robot_(k) {}

    // Whether the keys come from a drive file or a controller rather than the caller.
    bool drives() const { return source_.timeline || !source_.controller.empty(); }

    // Launches the controller, if there is one. Returns an empty string, or the fault that ends the
    // run before its first step ("controller fault at step 0: ...").
    std::string launchController();

    // Sets `keys` to those step n holds (leaves them when the caller's keys drive); `collided`
    // says whether the step before it collided.
    // FAULT fills `fault` with what ended the run ("controller fault at step N: ...", or "drive
    // file fault at step N: ..." for a drive file that changed while it was replayed); a stop
    // request heard in the wait for an answer is INTERRUPTED, not the controller's fault.
    // The wait for the controller's answer lasts at most `wait` seconds, without a bound its
    // timeout; WAITING when the answer has not come by then: a later call for the same step
    // carries the same exchange on.
    Outcome keysFor(const RobotWorld& world, long long n, bool collided, DriveKeys& keys,
                    std::string& fault, double wait = UNBOUNDED_WAIT);
    static constexpr double UNBOUNDED_WAIT = 1e300;

    // Ends the controller (ControllerProcess::stop) after `grace` seconds at most.
    void stop(double grace) { controller_.stop(grace); }

  private:
    KeySource source_;
    std::vector<std::string> environment_;
    int robot_;
    ControllerProcess controller_;
    DriveKeys held_;        // the keys of the last line or answer, held on between exchanges
    long long asked_ = -1;  // the step whose answer is awaited, -1 while none is
};

// A wait of at most `wait` seconds from its making (StepKeys::UNBOUNDED_WAIT: without a bound),
// spent over the several waits of one exchange.
class WaitBound {
  public:
    explicit WaitBound(double wait) : wait_(wait), start_(std::chrono::steady_clock::now()) {}
    // The seconds left of it, 0 once spent.
    double left() const {
        if (wait_ >= StepKeys::UNBOUNDED_WAIT) return wait_;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
        return spent.count() < wait_ ? wait_ - spent.count() : 0.0;
    }

  private:
    double wait_;
    std::chrono::steady_clock::time_point start_;
};

// What a run's summary says when a stop request ended it before step n.
std::string interruptedAt(long long n);
// Whether a summary's `ended` is interruptedAt's: a run stopped from outside, unfinished.
bool endedByInterruption(const std::string& ended);

// The fault of a controller whose answer to step n had not come `seconds` after it was asked
// when the run was ended by other means (a window's Escape).
std::string unansweredAtEnd(long long n, double seconds);

// What a team's robot k + 1 of `robots` tells its controller: ROBOTNAV_ROBOT and ROBOTNAV_ROBOTS.
std::vector<std::string> teamEnvironment(int k, int robots);

// "controller fault at step N: PROBLEM".
std::string controllerFaultAt(long long n, const std::string& problem);
