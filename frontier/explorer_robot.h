#pragma once

#include <optional>
#include <vector>

#include "frontier/explorer_settings.h"
#include "frontier/robot_state.h"
#include "frontier/shared_map.h"
#include "frontier/wheel_follower.h"

// One robot of an explorer: where it is, the goal it drives to along its path, and what it does
// meanwhile (looking about on arrival, backing off after a collision, driving on while blind),
// over the map it shares with the others. The explorer gives it its goals.
class ExplorerRobot {
  public:
    // `index` is the robot's among the team's (0 for a robot alone).
    ExplorerRobot(const ExplorerSettings& settings, SharedMap& map, int index);

    // Takes in a state line's pose: the axle's midpoint and heading, and the pose the fan was
    // cast from (where the wheels ended the step, looking along the heading they began it with).
    void see(const RobotState& state);
    const Pose& pose() const { return pose_; }
    const Pose& fanPose() const { return fanPose_; }
    // Its fan has been learnt from.
    void learnt() { learnt_ = true; }

    // Everything but the choice of a goal: the keys when the state settles them (backing off,
    // looking about, blind, done), else nothing, and then it wants a goal (wantsGoal()) or
    // follows its path (follow()). After a collision it backs off along `away`: -1 backward,
    // +1 forward (from a robot behind it), 0 standing still.
    std::optional<DriveKeys> decide(const RobotState& state, double away = -1.0);
    // Not at an exchange whose keys decide() settled: a robot driving on blind takes no goal.
    bool wantsGoal() const { return mode_ == Mode::CHOOSING && learnt_ && !settled_; }
    bool driving() const { return mode_ == Mode::DRIVING; }
    // The goal it holds and the others leave to it; -1 while it has none.
    int claim() const { return mode_ == Mode::CHOOSING || mode_ == Mode::DONE ? -1 : goal_; }
    // Whether `cell` lies near a goal this robot could not reach or one given up for good.
    bool blacklisted(int cell) const;
    // A goal it found no path to.
    void unreachable(int cell) { unreachable_.push_back(cell); }
    void takeGoal(int cell, std::vector<int> path, long long step);
    // A robot driving to its goal wants one again, to be given it back or another.
    void release();
    // Given back the goal it was released from, it drives on along its path, its time without
    // progress toward it kept: true; false for any other cell.
    bool resume(int cell);
    // No frontier is left for it; `frontierChanges` is the frontiers' count of changes then.
    void finish(unsigned long long frontierChanges);
    // A robot of a team that finished looks again once the frontiers have changed.
    void wake(unsigned long long frontierChanges);
    bool done() const { return mode_ == Mode::DONE; }
    DriveKeys follow(const RobotState& state);

  private:
    enum class Mode { CHOOSING, DRIVING, LOOKING, BACKING, DONE };

    // decide()'s choice of keys.
    std::optional<DriveKeys> settle(const RobotState& state, double away);

    void giveUpGoal();
    // Where the path a little ahead now crosses a cell that is not free; the path's length where
    // none is.
    std::size_t pathBlockedAt() const;
    // Plans the path again, around what blocks it at `blockedAt` where it can. False when no
    // path is left.
    bool replan(std::size_t blockedAt);

    const ExplorerSettings& settings_;
    SharedMap& map_;
    int index_;
    Mode mode_ = Mode::CHOOSING;
    bool learnt_ = false;   // a fan has been seen
    bool settled_ = false;  // decide() settled this exchange's keys
    bool havePrevious_ = false;
    long long previousStep_ = 0;
    Pose previousPose_;
    Pose pose_;
    Pose fanPose_;

    int goal_ = -1;
    std::vector<int> path_;
    std::size_t pathAt_ = 0;
    long long chosenAt_ = 0;
    bool replan_ = false;  // plan the path again at the next exchange
    double bestDistance_ = 0.0;
    long long progressAt_ = 0;
    std::vector<int> unreachable_;
    bool released_ = false;              // released from goal_, its path kept
    unsigned long long finishedAt_ = 0;  // the frontiers' changes when it finished

    double backSign_ = -1.0;   // backing off backward (-1) or forward (+1)
    long long modeUntil_ = 0;  // the step a timed manoeuvre ends at
    long long turnUntil_ = 0;  // the step turning away after backing off ends at
    double turned_ = 0.0;      // how far the look about has turned
    double lastHeading_ = 0.0;
};

// The distance from `pose` to the middle of `cell`, in world units.
double distanceTo(const Pose& pose, const OccupancyGrid& grid, int cell);
