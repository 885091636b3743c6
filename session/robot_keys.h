#pragma once

// Where every robot's wheel keys come from, step by step, in every program alike: each robot's
// drive file or controller (step_keys.h), or one program for the whole team (team_keys.h); with
// none of them, the caller's keys (a keyboard's, for robot 1).

#include <memory>
#include <string>
#include <vector>

#include "session/drive_file.h"
#include "session/run_choices.h"
#include "session/step_keys.h"
#include "session/team_keys.h"
#include "world/drive_keys.h"

struct Contact;
struct RobotWorld;

// A run's drive files, read through before it: one timeline a file, and the one each robot holds
// the keys of (robots given one file share its timeline, read at the same steps).
struct RunDrives {
    std::vector<std::unique_ptr<DriveTimeline>> files;
    std::vector<DriveTimeline*> robots;  // one a robot; empty: no drive file
    long long endStep = -1;              // the end of the longest; -1 without a drive file
    std::vector<std::string> warnings;   // the files' end warnings (DriveTimeline::endWarning)
};

// Reads every --drive of `choices` for its team, each checked against the settings its record
// says. Returns an empty string, or why the run is refused ("NAME:LINE: ...").
std::string readRunDrives(const RunChoices& choices, RunDrives& drives);

class RobotKeys {
  public:
    // The robots' sources as `choices` gives them, with the timelines of `drives`.
    RobotKeys(const RunChoices& choices, const RunDrives& drives);
    RobotKeys(const RobotKeys&) = delete;
    RobotKeys& operator=(const RobotKeys&) = delete;

    // Whether robot k + 1's keys come from a drive file or a program rather than the caller.
    bool drives(int k) const { return team_ || sources_[std::size_t(k)]->drives(); }

    // Starts the programs. Returns an empty string, or the fault that ends the run before its
    // first step.
    std::string launch();
    // Sets keys[k] to those robot k + 1 holds at step n (leaves those the caller's keys drive);
    // contacts[k] is what its step before met. Every robot's controller is asked before any
    // answer is awaited, so that a team's controllers think side by side; the answers are waited
    // for at most `wait` seconds in all, and WAITING when they have not all come by then: a later
    // call for the same step carries the same exchanges on. FAULT fills `fault` with what ended
    // the run, in a team said of the robot it came from ("robot 2: controller fault at step N:
    // ..."); a stop request heard in a wait is INTERRUPTED.
    StepKeys::Outcome keysFor(const RobotWorld& world, long long n, const Contact* contacts,
                              DriveKeys* keys, std::string& fault,
                              double wait = StepKeys::UNBOUNDED_WAIT);
    // Ends the programs after `grace` seconds at most.
    void stop(double grace);

  private:
    int robots_;
    std::vector<std::unique_ptr<StepKeys>> sources_;
    std::unique_ptr<TeamKeys> team_;
    // The step whose keys are being gathered, and which robots' are still awaited.
    long long step_ = -1;
    bool teamWaiting_ = false;
    std::vector<bool> waiting_;
};
