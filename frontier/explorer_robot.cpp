#include "frontier/explorer_robot.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearer its goal than this, the robot has arrived.
constexpr double ARRIVAL = 0.03;
// The path is followed toward its first point at least this far ahead.
constexpr double LOOKAHEAD = 0.05;
// On arrival the robot turns on the spot by this much (radians): with the fan's two thirds of a
// turn, enough to have looked all about.
constexpr double LOOK_TURN = 0.4 * 2.0 * M_PI;
constexpr long long LOOK_STEPS = 3 * STEPS_PER_SECOND;
// After a collision the robot backs off for this many steps before going on, and when blind
// turns away for as many more.
constexpr long long BACK_STEPS = 20;
constexpr long long TURN_AWAY_STEPS = 40;
// The path to the goal is planned again once one of this many cells of it ahead of the robot
// has been seen occupied since it was planned (a wall come nearer is only dearer: a path
// planned again for each would cost far more than the exchange may); the detour rejoins the
// path as far beyond.
constexpr std::size_t PATH_CHECKED = 60;
// A goal seen (no longer a frontier cell) is given up for the next one no sooner than this
// after it was chosen; the robot drives on toward it meanwhile.
constexpr long long RECHOOSE_STEPS = STEPS_PER_SECOND / 2;
// A frontier cell this near a goal given up is not a goal again.
constexpr double BLACKLIST_RADIUS = 0.05;
// A goal is nearer by this much, or the robot has made no progress toward it.
constexpr double PROGRESS = 0.01;

Pose poseOf(const RobotState& state) {
    const double ax = state.rightX - state.leftX;
    const double ay = state.rightY - state.leftY;
    return {(state.leftX + state.rightX) * 0.5, (state.leftY + state.rightY) * 0.5,
            std::atan2(ax, -ay)};
}

bool nearAny(const OccupancyGrid& grid, const std::vector<int>& cells, int cell) {
    const double reach = BLACKLIST_RADIUS / grid.cellSize();
    const int x = cell % grid.width();
    const int y = cell / grid.width();
    for (const int given : cells) {
        const double dx = given % grid.width() - x;
        const double dy = given / grid.width() - y;
        if (dx * dx + dy * dy <= reach * reach) return true;
    }
    return false;
}

}  // namespace

double distanceTo(const Pose& pose, const OccupancyGrid& grid, int cell) {
    return std::hypot(grid.centreX(cell) - pose.x, grid.centreY(cell) - pose.y);
}

ExplorerRobot::ExplorerRobot(const ExplorerSettings& settings, SharedMap& map, int index)
    : settings_(settings), map_(map), index_(index) {}

void ExplorerRobot::see(const RobotState& state) {
    pose_ = poseOf(state);
    fanPose_ = pose_;
    if (havePrevious_ && previousStep_ == state.step - 1) fanPose_.heading = previousPose_.heading;
    havePrevious_ = true;
    previousStep_ = state.step;
    previousPose_ = pose_;
}

bool ExplorerRobot::blacklisted(int cell) const {
    return nearAny(map_.grid, unreachable_, cell) || nearAny(map_.grid, map_.givenUp, cell);
}

void ExplorerRobot::giveUpGoal() {
    if (goal_ >= 0) map_.givenUp.push_back(goal_);
    goal_ = -1;
    path_.clear();
    mode_ = Mode::CHOOSING;
}

void ExplorerRobot::release() {
    if (mode_ != Mode::DRIVING) return;
    mode_ = Mode::CHOOSING;
    released_ = true;
}

bool ExplorerRobot::resume(int cell) {
    if (!released_ || cell != goal_ || mode_ != Mode::CHOOSING) return false;
    mode_ = Mode::DRIVING;
    released_ = false;
    return true;
}

void ExplorerRobot::takeGoal(int cell, std::vector<int> path, long long step) {
    released_ = false;
    goal_ = cell;
    path_ = std::move(path);
    pathAt_ = 0;
    replan_ = false;
    chosenAt_ = step;
    bestDistance_ = distanceTo(pose_, map_.grid, goal_);
    progressAt_ = step;
    mode_ = Mode::DRIVING;
}

void ExplorerRobot::finish(unsigned long long frontierChanges) {
    mode_ = Mode::DONE;
    finishedAt_ = frontierChanges;
}

void ExplorerRobot::wake(unsigned long long frontierChanges) {
    if (mode_ == Mode::DONE && frontierChanges != finishedAt_) mode_ = Mode::CHOOSING;
}

std::size_t ExplorerRobot::pathBlockedAt() const {
    const std::size_t end = std::min(path_.size(), pathAt_ + PATH_CHECKED);
    for (std::size_t i = pathAt_ + 1; i < end; ++i)
        if (map_.grid.state(path_[i]) != OccupancyGrid::FREE) return i;
    return path_.size();
}

bool ExplorerRobot::replan(std::size_t blockedAt) {
    const int here = map_.grid.cellOf(pose_.x, pose_.y);
    // Around what blocks it, back to the path a little beyond; else the whole way afresh.
    const std::size_t rejoin = blockedAt + PATH_CHECKED;
    if (blockedAt < path_.size() && rejoin + 1 < path_.size()) {
        std::vector<int> detour = map_.planner.plan(map_.grid, here, path_[rejoin], index_);
        if (!detour.empty()) {
            detour.insert(detour.end(), path_.begin() + std::ptrdiff_t(rejoin) + 1, path_.end());
            path_ = std::move(detour);
            pathAt_ = 0;
            return true;
        }
    }
    path_ = map_.planner.plan(map_.grid, here, goal_, index_);
    pathAt_ = 0;
    return !path_.empty();
}

DriveKeys ExplorerRobot::follow(const RobotState& state) {
    const OccupancyGrid& grid = map_.grid;
    // The path's point nearest the robot, looked for a little ahead of the last.
    const std::size_t window = std::min(path_.size(), pathAt_ + 40);
    double nearest = distanceTo(pose_, grid, path_[pathAt_]);
    for (std::size_t i = pathAt_ + 1; i < window; ++i) {
        const double d = distanceTo(pose_, grid, path_[i]);
        if (d < nearest) {
            nearest = d;
            pathAt_ = i;
        }
    }
    std::size_t target = pathAt_;
    while (target + 1 < path_.size() && distanceTo(pose_, grid, path_[target]) < LOOKAHEAD)
        ++target;
    const bool last = target + 1 == path_.size();
    return wheels::keysToPoint(pose_, state.leftSpeed, state.rightSpeed,
                               grid.centreX(path_[target]), grid.centreY(path_[target]),
                               last ? LOOKAHEAD : 0.0);
}

std::optional<DriveKeys> ExplorerRobot::decide(const RobotState& state, double away) {
    std::optional<DriveKeys> keys = settle(state, away);
    settled_ = keys.has_value();
    return keys;
}

std::optional<DriveKeys> ExplorerRobot::settle(const RobotState& state, double away) {
    const long long step = state.step;
    if (mode_ == Mode::DONE) return DriveKeys();
    // Most rays ending at once, the robot stands on grey ground and sees nothing about it: it
    // drives straight on until it sees again.
    const bool blind =
        state.step > 0 && std::count_if(state.ranges.begin(), state.ranges.end(), [](double r) {
                              return r <= OccupancyGrid::BLIND_RANGE;
                          }) > FAN_RAY_COUNT / 2;
    if (state.collided) {
        mode_ = Mode::BACKING;
        backSign_ = away;
        modeUntil_ = step + BACK_STEPS;
        turnUntil_ = modeUntil_ + (blind ? TURN_AWAY_STEPS : 0);
    }
    if (mode_ == Mode::BACKING) {
        if (step < modeUntil_) {
            const double back = 0.5 * backSign_ * wheels::cruiseSpeed();
            return wheels::keysToward(state.leftSpeed, state.rightSpeed, back, back);
        }
        if (step < turnUntil_) return wheels::keysToTurn(state.leftSpeed, state.rightSpeed, true);
        replan_ = true;
        mode_ = goal_ >= 0 ? Mode::DRIVING : Mode::CHOOSING;
    }
    if (blind) {
        goal_ = -1;
        mode_ = Mode::CHOOSING;
        const double ahead = wheels::cruiseSpeed();
        return wheels::keysToward(state.leftSpeed, state.rightSpeed, ahead, ahead);
    }
    if (mode_ == Mode::LOOKING) {
        turned_ += std::abs(std::remainder(pose_.heading - lastHeading_, 2.0 * M_PI));
        lastHeading_ = pose_.heading;
        if (turned_ < LOOK_TURN && step < modeUntil_)
            return wheels::keysToTurn(state.leftSpeed, state.rightSpeed, true);
        // What is still a frontier after a look about from beside it cannot be seen from here.
        if (goal_ >= 0 && map_.frontiers.isFrontier(goal_)) map_.givenUp.push_back(goal_);
        goal_ = -1;
        mode_ = Mode::CHOOSING;
    }
    if (mode_ == Mode::DRIVING) {
        const double distance = distanceTo(pose_, map_.grid, goal_);
        if (!map_.frontiers.isFrontier(goal_) && step - chosenAt_ >= RECHOOSE_STEPS) {
            mode_ = Mode::CHOOSING;
        } else if (distance < ARRIVAL) {
            mode_ = Mode::LOOKING;
            turned_ = 0.0;
            lastHeading_ = pose_.heading;
            modeUntil_ = step + LOOK_STEPS;
            return wheels::keysToTurn(state.leftSpeed, state.rightSpeed, true);
        } else {
            if (distance < bestDistance_ - PROGRESS) {
                bestDistance_ = distance;
                progressAt_ = step;
            }
            if (double(step - progressAt_) * SECONDS_PER_STEP > settings_.progressTimeout) {
                giveUpGoal();
            } else {
                const std::size_t blockedAt = replan_ ? path_.size() : pathBlockedAt();
                if (replan_ || blockedAt < path_.size()) {
                    replan_ = false;
                    if (!replan(blockedAt)) giveUpGoal();
                }
            }
        }
    }
    if (mode_ == Mode::CHOOSING && !learnt_) return DriveKeys();
    return std::nullopt;
}
