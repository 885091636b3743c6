#pragma once

#include <string>
#include <utility>

#include "session/controller_process.h"
#include "session/step_keys.h"
#include "world/drive_keys.h"

struct Contact;
struct RobotWorld;

// One program at the wheels of a whole team (--team-controller): at every exchange it reads the
// state line of each robot, robot 1's first, in the words a robot's own controller reads, and
// answers one line of keys a robot in the same order, all within one timeout. Its answers are
// held until the next exchange.
class TeamKeys {
  public:
    TeamKeys(std::string command, long long exchangeEvery, double answerTimeout)
        : command_(std::move(command)), every_(exchangeEvery), timeout_(answerTimeout) {}

    // Starts the program for a team of `robots`, with ROBOTNAV_ROBOTS in its environment.
    // Returns an empty string, or the fault that ends the run before its first step.
    std::string start(int robots);
    // Sets keys[k] for every robot k + 1 at step n; contacts[k] is what its step before met.
    // FAULT fills `fault` with the robot and step it came at. The wait for the answers lasts at
    // most `wait` seconds, without a bound the timeout; WAITING when they have not all come by
    // then: a later call for the same step carries the same exchange on.
    StepKeys::Outcome keysFor(const RobotWorld& world, long long n, const Contact* contacts,
                              DriveKeys* keys, std::string& fault,
                              double wait = StepKeys::UNBOUNDED_WAIT);
    void stop(double grace) { controller_.stop(grace); }

  private:
    std::string command_;
    long long every_;
    double timeout_;
    ControllerProcess controller_;
    long long asked_ = -1;  // the step whose answers are awaited, -1 while none are
    int answered_ = 0;      // how many of them have come
};
