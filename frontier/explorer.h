#pragma once

#include <string>
#include <vector>

#include "frontier/frontier_cells.h"
#include "frontier/occupancy_grid.h"
#include "frontier/path_planner.h"
#include "frontier/robot_state.h"
#include "frontier/wheel_follower.h"

// What the explorer is told from its command line.
struct ExplorerSettings {
    int width =
        600;  // the grid's cells along x and y: the map's, for the grid to match the world's
    int height = 600;
    double potentialScale = 1e-3;   // the cost of a frontier's distance, per cell
    double gainScale = 1.0;         // the worth of a frontier's size, per cell
    double minFrontierSize = 0.05;  // in world units: shorter frontiers are left alone
    double progressTimeout = 30.0;  // simulated seconds without progress before a goal is given up
};

// Frontier-based exploration: it learns the floor from the rays, drives to the frontier of the
// lowest cost (potential_scale x distance - gain_scale x size, both in cells) along a path over
// the free cells it knows, looks about on arrival, gives up a goal it makes no progress toward,
// and once no frontier is left holds no key at all. The same lines give the same answers.
class Explorer {
  public:
    explicit Explorer(const ExplorerSettings& settings);

    // The keys to hold until the next exchange, for the state read.
    DriveKeys answer(const RobotState& state);
    // Whether every frontier has been explored or given up.
    bool done() const { return mode_ == Mode::DONE; }

  private:
    enum class Mode { CHOOSING, DRIVING, LOOKING, BACKING, DONE };

    void learn(const RobotState& state, const Pose& pose, const Pose& fanPose);
    // Picks the cheapest frontier with a path to it; false when none is left this exchange.
    bool chooseGoal(const Pose& pose, long long step);
    bool blacklisted(int cell) const;
    void giveUpGoal();
    // Where the path a little ahead now crosses a cell that is not free; the path's length where
    // none is.
    std::size_t pathBlockedAt() const;
    // Plans the path again, around what blocks it at `blockedAt` where it can. False when no
    // path is left.
    bool replan(const Pose& pose, std::size_t blockedAt);
    DriveKeys follow(const Pose& pose, const RobotState& state);

    ExplorerSettings settings_;
    OccupancyGrid grid_;
    FrontierCells frontiers_;
    PathPlanner planner_;
    Mode mode_ = Mode::CHOOSING;
    bool learnt_ = false;  // a fan has been seen
    bool havePrevious_ = false;
    long long previousStep_ = 0;
    Pose previousPose_;

    int goal_ = -1;
    std::vector<int> path_;
    std::size_t pathAt_ = 0;
    long long chosenAt_ = 0;
    bool replan_ = false;  // plan the path again at the next exchange
    double bestDistance_ = 0.0;
    long long progressAt_ = 0;
    std::vector<int> blacklist_;

    long long modeUntil_ = 0;  // the step a timed manoeuvre ends at
    long long turnUntil_ = 0;  // the step turning away after backing off ends at
    double turned_ = 0.0;      // how far the look about has turned
    double lastHeading_ = 0.0;
};
