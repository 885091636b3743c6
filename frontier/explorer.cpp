#include "frontier/explorer.h"

#include <algorithm>
#include <cmath>

#include "world/robot_world.h"

namespace {

// The robot is its axle, half of it either side of the midpoint; a path keeps a little more
// than that off what is occupied where it can, and gives a wall a wider berth still.
constexpr double HALF_AXLE = 0.5 * AXLE_LENGTH;
constexpr double BODY_RADIUS = HALF_AXLE + 0.01;
constexpr double NEAR_RADIUS = HALF_AXLE + 0.05;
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
// Paths tried in one exchange before the choice goes on at the next.
constexpr int TRIES_PER_CHOICE = 4;
// A goal is nearer by this much, or the robot has made no progress toward it.
constexpr double PROGRESS = 0.01;

Pose poseOf(const RobotState& state) {
    const double ax = state.rightX - state.leftX;
    const double ay = state.rightY - state.leftY;
    return {(state.leftX + state.rightX) * 0.5, (state.leftY + state.rightY) * 0.5,
            std::atan2(ax, -ay)};
}

double distanceTo(const Pose& pose, const OccupancyGrid& grid, int cell) {
    return std::hypot(grid.centreX(cell) - pose.x, grid.centreY(cell) - pose.y);
}

}  // namespace

Explorer::Explorer(const ExplorerSettings& settings)
    : settings_(settings),
      grid_(settings.width, settings.height, BODY_RADIUS, NEAR_RADIUS),
      frontiers_(grid_),
      planner_(grid_) {}

void Explorer::learn(const RobotState& state, const Pose& pose, const Pose& fanPose) {
    // Every other ray is taken, the even ones at one exchange and the odd ones at the next:
    // neighbouring rays' ends lie about a cell apart, and the robot moves at most half a cell a
    // step.
    const Vec2 forward{float(std::cos(fanPose.heading)), float(std::sin(fanPose.heading))};
    const Vec2 toTheRight{forward.y, -forward.x};
    for (int k = int(state.step % 2); k < FAN_RAY_COUNT; k += 2) {
        const Vec2 ray = fanRay(k, forward, toTheRight);
        grid_.castRay(pose.x, pose.y, ray.x, ray.y, state.ranges[k]);
    }
    grid_.markFree(grid_.cellOf(pose.x, pose.y));
    frontiers_.update(grid_);
    learnt_ = true;
}

bool Explorer::blacklisted(int cell) const {
    const double reach = BLACKLIST_RADIUS / grid_.cellSize();
    const int x = cell % grid_.width();
    const int y = cell / grid_.width();
    for (const int given : blacklist_) {
        const double dx = given % grid_.width() - x;
        const double dy = given / grid_.width() - y;
        if (dx * dx + dy * dy <= reach * reach) return true;
    }
    return false;
}

void Explorer::giveUpGoal() {
    if (goal_ >= 0) blacklist_.push_back(goal_);
    goal_ = -1;
    path_.clear();
    mode_ = Mode::CHOOSING;
}

bool Explorer::chooseGoal(const Pose& pose, long long step) {
    struct Candidate {
        double cost;
        int cell;
    };
    std::vector<Candidate> candidates;
    const std::size_t minCells =
        std::size_t(std::max(1.0, std::ceil(settings_.minFrontierSize / grid_.cellSize() - 1e-9)));
    const int here = grid_.cellOf(pose.x, pose.y);
    const double px = pose.x / grid_.cellSize();
    const double py = pose.y / grid_.cellSize();
    for (const Frontier& frontier : frontiers_.frontiers(minCells)) {
        // The frontier's cell nearest its middle, one the axle fits on where there is one.
        double mx = 0.0, my = 0.0;
        for (const int cell : frontier.cells) {
            mx += cell % grid_.width();
            my += cell / grid_.width();
        }
        mx /= double(frontier.cells.size());
        my /= double(frontier.cells.size());
        int best = -1;
        double bestOff = 0.0;
        bool bestFits = false;
        for (const int cell : frontier.cells) {
            if (blacklisted(cell)) continue;
            const bool fits = grid_.clearance(cell) != OccupancyGrid::TOO_NEAR;
            const double ox = cell % grid_.width() - mx;
            const double oy = cell / grid_.width() - my;
            const double off = ox * ox + oy * oy;
            if (best < 0 || (fits && !bestFits) || (fits == bestFits && off < bestOff)) {
                best = cell;
                bestOff = off;
                bestFits = fits;
            }
        }
        if (best < 0) continue;
        const double bestDistance = std::hypot(grid_.centreX(best) / grid_.cellSize() - px,
                                               grid_.centreY(best) / grid_.cellSize() - py);
        candidates.push_back(
            {settings_.potentialScale * bestDistance -
                 settings_.gainScale * double(frontier.cells.size()) * grid_.cellSize(),
             best});
    }
    if (candidates.empty()) {
        mode_ = Mode::DONE;
        return false;
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.cost < b.cost || (a.cost == b.cost && a.cell < b.cell);
    });
    const std::size_t tries = std::min(candidates.size(), std::size_t(TRIES_PER_CHOICE));
    for (std::size_t i = 0; i < tries; ++i) {
        std::vector<int> path = planner_.plan(grid_, here, candidates[i].cell);
        if (path.empty()) {
            blacklist_.push_back(candidates[i].cell);
            continue;
        }
        goal_ = candidates[i].cell;
        path_ = std::move(path);
        pathAt_ = 0;
        replan_ = false;
        chosenAt_ = step;
        bestDistance_ = distanceTo(pose, grid_, goal_);
        progressAt_ = step;
        mode_ = Mode::DRIVING;
        return true;
    }
    return false;
}

std::size_t Explorer::pathBlockedAt() const {
    const std::size_t end = std::min(path_.size(), pathAt_ + PATH_CHECKED);
    for (std::size_t i = pathAt_ + 1; i < end; ++i)
        if (grid_.state(path_[i]) != OccupancyGrid::FREE) return i;
    return path_.size();
}

bool Explorer::replan(const Pose& pose, std::size_t blockedAt) {
    const int here = grid_.cellOf(pose.x, pose.y);
    // Around what blocks it, back to the path a little beyond; else the whole way afresh.
    const std::size_t rejoin = blockedAt + PATH_CHECKED;
    if (blockedAt < path_.size() && rejoin + 1 < path_.size()) {
        std::vector<int> detour = planner_.plan(grid_, here, path_[rejoin]);
        if (!detour.empty()) {
            detour.insert(detour.end(), path_.begin() + std::ptrdiff_t(rejoin) + 1, path_.end());
            path_ = std::move(detour);
            pathAt_ = 0;
            return true;
        }
    }
    path_ = planner_.plan(grid_, here, goal_);
    pathAt_ = 0;
    return !path_.empty();
}

DriveKeys Explorer::follow(const Pose& pose, const RobotState& state) {
    // The path's point nearest the robot, looked for a little ahead of the last.
    const std::size_t window = std::min(path_.size(), pathAt_ + 40);
    double nearest = distanceTo(pose, grid_, path_[pathAt_]);
    for (std::size_t i = pathAt_ + 1; i < window; ++i) {
        const double d = distanceTo(pose, grid_, path_[i]);
        if (d < nearest) {
            nearest = d;
            pathAt_ = i;
        }
    }
    std::size_t target = pathAt_;
    while (target + 1 < path_.size() && distanceTo(pose, grid_, path_[target]) < LOOKAHEAD)
        ++target;
    const bool last = target + 1 == path_.size();
    return wheels::keysToPoint(pose, state.leftSpeed, state.rightSpeed,
                               grid_.centreX(path_[target]), grid_.centreY(path_[target]),
                               last ? LOOKAHEAD : 0.0);
}

DriveKeys Explorer::answer(const RobotState& state) {
    const Pose pose = poseOf(state);
    // The fan was cast from where the wheels ended the step, looking along the heading they
    // began it with.
    Pose fanPose = pose;
    if (havePrevious_ && previousStep_ == state.step - 1) fanPose.heading = previousPose_.heading;
    havePrevious_ = true;
    previousStep_ = state.step;
    previousPose_ = pose;
    if (state.step > 0) learn(state, pose, fanPose);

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
        modeUntil_ = step + BACK_STEPS;
        turnUntil_ = modeUntil_ + (blind ? TURN_AWAY_STEPS : 0);
    }
    if (mode_ == Mode::BACKING) {
        if (step < modeUntil_) {
            const double back = -0.5 * wheels::cruiseSpeed();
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
        turned_ += std::abs(std::remainder(pose.heading - lastHeading_, 2.0 * M_PI));
        lastHeading_ = pose.heading;
        if (turned_ < LOOK_TURN && step < modeUntil_)
            return wheels::keysToTurn(state.leftSpeed, state.rightSpeed, true);
        // What is still a frontier after a look about from beside it cannot be seen from here.
        if (goal_ >= 0 && frontiers_.isFrontier(goal_)) blacklist_.push_back(goal_);
        goal_ = -1;
        mode_ = Mode::CHOOSING;
    }
    if (mode_ == Mode::DRIVING) {
        const double distance = distanceTo(pose, grid_, goal_);
        if (!frontiers_.isFrontier(goal_) && step - chosenAt_ >= RECHOOSE_STEPS) {
            mode_ = Mode::CHOOSING;
        } else if (distance < ARRIVAL) {
            mode_ = Mode::LOOKING;
            turned_ = 0.0;
            lastHeading_ = pose.heading;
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
                    if (!replan(pose, blockedAt)) giveUpGoal();
                }
            }
        }
    }
    if (mode_ == Mode::CHOOSING) {
        if (!learnt_ || !chooseGoal(pose, step)) return DriveKeys();
    }
    if (mode_ == Mode::DONE) return DriveKeys();
    return follow(pose, state);
}
