#pragma once

// A run in the window with options (window_options.h): where the wheel keys come from (the
// keyboard, a drive file or a controller, through the runner's StepKeys), the steps recorded as a
// drive file and into the runner's outputs, the run's end at --seconds, and every orderly ending
// (Escape, a closed window, a stop signal, a GL error) with the record's last line and the
// outputs written. Without options there is no run, and the window is the interactive program as
// ever.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/window_options.h"
#include "session/robot_keys.h"
#include "session/run_recorder.h"
#include "world/robot_world.h"
#include "world/team_threads.h"

class WindowRun {
  public:
    // Before the window opens, each returning an empty string or why the command line cannot
    // be run (a status 2 refusal): prepare reads the drive file, before the map loads; makeFiles,
    // once the map has loaded, makes the record and the output folder.
    std::string prepare(const WindowOptions& options);
    std::string makeFiles();
    // Takes back what prepare made, for a window that could not open.
    void abandon();
    // Once the world is made and its robots put at `starts`: begins the run and starts the
    // controllers.
    void begin(const RobotWorld& world, const std::vector<StartPose>& starts);

    // Gathers the keys the next step holds, `typed` the keyboard's, which robot 1 holds unless a
    // drive file or a program drives it. False when no step may run now: the run has reached its
    // end or a fault, or this frame's time for steps is spent.
    bool keysForNextStep(const RobotWorld& world, DriveKeys typed);
    // Runs the step of `dt` with the keys gathered, every robot's, and keeps it. Returns whether
    // any robot collided.
    bool advance(RobotWorld& world, double dt);

    // The simulated clock's target for the wall clock's `seconds`.
    double clockTarget(double seconds);
    // Before a frame's steps.
    void beginFrame() { frameStart_ = std::chrono::steady_clock::now(); }
    // After a frame is presented: ends the program at --seconds' end or on a stop request.
    void afterFrame(const RobotWorld& world);
    // Whether the steps have stopped for good (a fault).
    bool halted() const { return !fault_.empty(); }
    // Whether the robots stand for their controllers, stopped by a fault or held for an answer:
    // they are then drawn as they stand.
    bool standing() const { return halted() || waiting_; }
    bool showRays() const { return options_.showRays; }
    // What the window shows over the scene: the fault that stopped the robot, or the wait for a
    // late answer; empty while the run goes as asked.
    std::string notice() const;

    // Ends the program: the record's last line, the outputs, the messages, then exit with the
    // status `status` (EXIT_COMPLETED becomes 3 after a controller fault); `ended` says what
    // ended the run, empty for an ending the run earned ("completed" or the fault).
    [[noreturn]] void end(const RobotWorld& world, int status, const std::string& ended = "");

  private:
    // Stops the steps for good after `fault`, and says so.
    void halt(const std::string& fault);
    // Whether the answer to the step due has been waited for long enough to be shown.
    bool waitShown() const;

    // "the robot stands", or "the robots stand" of a team.
    std::string robotsStand() const;

    WindowOptions options_;
    RunDrives drives_;
    std::unique_ptr<RobotKeys> sources_;
    std::unique_ptr<RunRecorder> recorder_;
    // What steps a team's robots side by side (--threads); null on one thread.
    std::unique_ptr<TeamThreads> threads_;
    long long steps_ = 0;
    // The keys of the step to run and what each robot's last step met, one a robot.
    std::vector<DriveKeys> keys_;
    std::vector<Contact> contacts_;
    std::string fault_;
    bool clockStarted_ = false;
    double clockStart_ = 0.0;
    // The controller's answer awaited across frames: since when, and whether that was said. The
    // simulated clock is held meanwhile: heldSeconds_ of the wall clock do not count.
    bool waiting_ = false;
    bool waitTold_ = false;
    bool waitedLastFrame_ = false;
    double heldSeconds_ = 0.0;
    double lastClockSeconds_ = 0.0;
    std::chrono::steady_clock::time_point waitStart_;
    std::chrono::steady_clock::time_point runStart_;
    std::chrono::steady_clock::time_point frameStart_;
};

// The run of this program, null when it runs without options.
extern WindowRun* windowRun;
