#include "frontier/explorer.h"

#include <algorithm>
#include <cmath>

namespace {

// Paths tried for a robot in one exchange before its choice goes on at the next.
constexpr int TRIES_PER_CHOICE = 4;
// A ray that ended within this many of the grid's cells (and a little more) of another robot's
// axle ended at that robot: the world stamps a robot's cells along its axle and back along the
// step's move, and a ray ends at the first sample in one, up to a cell's diagonal off the axle.
constexpr double TEAMMATE_CELLS = 2.0;
constexpr double TEAMMATE_SLACK = 0.005;
// Axle midpoints this near (world units) may have touched: the axles are AXLE_LENGTH long.
constexpr double CONTACT_DISTANCE = AXLE_LENGTH + 0.02;

// The distance from (x, y) to the axle between a state's wheels.
double distanceToAxle(const RobotState& state, double x, double y) {
    const double ax = state.rightX - state.leftX;
    const double ay = state.rightY - state.leftY;
    const double length = ax * ax + ay * ay;
    const double along =
        length > 0.0
            ? std::clamp(((x - state.leftX) * ax + (y - state.leftY) * ay) / length, 0.0, 1.0)
            : 0.0;
    return std::hypot(state.leftX + along * ax - x, state.leftY + along * ay - y);
}

// A frontier's cells and the box about them, to tell cheaply whether one lies near a cell.
struct FrontierPlace {
    const Frontier* frontier;
    int minX, maxX, minY, maxY;
    double middleX, middleY;
};

FrontierPlace placeOf(const Frontier& frontier, int width) {
    FrontierPlace place{&frontier, width, -1, 1 << 30, -1, 0.0, 0.0};
    for (const int cell : frontier.cells) {
        const int x = cell % width;
        const int y = cell / width;
        place.minX = std::min(place.minX, x);
        place.maxX = std::max(place.maxX, x);
        place.minY = std::min(place.minY, y);
        place.maxY = std::max(place.maxY, y);
        place.middleX += x;
        place.middleY += y;
    }
    place.middleX /= double(frontier.cells.size());
    place.middleY /= double(frontier.cells.size());
    return place;
}

// Whether a cell of the frontier lies within `reach` cells of `cell`.
bool near(const FrontierPlace& place, int width, int cell, double reach) {
    const int x = cell % width;
    const int y = cell / width;
    if (x < place.minX - reach || x > place.maxX + reach || y < place.minY - reach ||
        y > place.maxY + reach)
        return false;
    for (const int at : place.frontier->cells) {
        const double dx = at % width - x;
        const double dy = at / width - y;
        if (dx * dx + dy * dy <= reach * reach) return true;
    }
    return false;
}

}  // namespace

Explorer::Explorer(const ExplorerSettings& settings) : settings_(settings), map_(settings_) {
    robots_.reserve(std::size_t(settings_.robots));
    for (int k = 0; k < settings_.robots; ++k) robots_.emplace_back(settings_, map_, k);
}

bool Explorer::done() const {
    return std::all_of(robots_.begin(), robots_.end(),
                       [](const ExplorerRobot& robot) { return robot.done(); });
}

void Explorer::learn(std::size_t k, const std::vector<RobotState>& states) {
    // Every other ray is taken, the even ones at one exchange and the odd ones at the next:
    // neighbouring rays' ends lie about a cell apart, and the robot moves at most half a cell a
    // step.
    const RobotState& state = states[k];
    const Pose& pose = robots_[k].pose();
    const Pose& fanPose = robots_[k].fanPose();
    const Vec2 forward{float(std::cos(fanPose.heading)), float(std::sin(fanPose.heading))};
    const Vec2 toTheRight{forward.y, -forward.x};
    for (int i = int(state.step % 2); i < FAN_RAY_COUNT; i += 2) {
        const Vec2 ray = fanRay(i, forward, toTheRight);
        const double range = state.ranges[i];
        bool atRobot = false;
        if (states.size() > 1 && map_.grid.hits(range)) {
            const double reach = TEAMMATE_SLACK + TEAMMATE_CELLS * map_.grid.cellSize();
            const double endX = pose.x + ray.x * range;
            const double endY = pose.y + ray.y * range;
            for (std::size_t j = 0; j < states.size() && !atRobot; ++j)
                atRobot = j != k && distanceToAxle(states[j], endX, endY) <= reach;
        }
        map_.grid.castRay(pose.x, pose.y, ray.x, ray.y, range, !atRobot);
    }
    map_.grid.markFree(map_.grid.cellOf(pose.x, pose.y));
    robots_[k].learnt();
}

double Explorer::away(std::size_t k, const std::vector<RobotState>& states) const {
    if (!states[k].collided || states.size() < 2) return -1.0;
    // The robot nearest it, and whether it lies ahead or behind.
    const Pose& pose = robots_[k].pose();
    double nearest = HUGE_VAL;
    double ahead = 1.0;
    std::size_t other = k;
    for (std::size_t j = 0; j < states.size(); ++j) {
        if (j == k) continue;
        const Pose& at = robots_[j].pose();
        const double distance = std::hypot(at.x - pose.x, at.y - pose.y);
        if (distance >= nearest) continue;
        nearest = distance;
        other = j;
        ahead = (at.x - pose.x) * std::cos(pose.heading) + (at.y - pose.y) * std::sin(pose.heading);
    }
    if (nearest > CONTACT_DISTANCE) return -1.0;
    // Two robots that touch both backing off the same way would stay touching (side by side, or
    // end to end): the first of them waits while the other moves away.
    if (k < other) return 0.0;
    return ahead < 0.0 ? 1.0 : -1.0;
}

void Explorer::assignGoals(long long step) {
    std::vector<std::size_t> wanting;
    for (std::size_t k = 0; k < robots_.size(); ++k)
        if (robots_[k].wantsGoal()) wanting.push_back(k);
    if (wanting.empty()) return;
    const OccupancyGrid& grid = map_.grid;
    const int width = grid.width();
    const std::size_t minCells =
        std::size_t(std::max(1.0, std::ceil(settings_.minFrontierSize / grid.cellSize() - 1e-9)));
    const std::vector<Frontier> frontiers = map_.frontiers.frontiers(minCells);
    std::vector<FrontierPlace> places;
    for (const Frontier& frontier : frontiers) places.push_back(placeOf(frontier, width));
    // The frontiers near the goals the other robots hold are theirs.
    const double reach = settings_.claimRadius / grid.cellSize();
    std::vector<char> taken(frontiers.size(), 0);
    for (const ExplorerRobot& robot : robots_)
        if (robot.claim() >= 0)
            for (std::size_t f = 0; f < places.size(); ++f)
                taken[f] = taken[f] || near(places[f], width, robot.claim(), reach);

    struct Pair {
        double cost;
        std::size_t robot;
        std::size_t frontier;
        int cell;
    };
    std::vector<Pair> pairs;
    for (const std::size_t k : wanting) {
        const ExplorerRobot& robot = robots_[k];
        const double px = robot.pose().x / grid.cellSize();
        const double py = robot.pose().y / grid.cellSize();
        bool any = false;
        for (std::size_t f = 0; f < places.size(); ++f) {
            // The frontier's cell nearest its middle, one the axle fits on where there is one.
            int best = -1;
            double bestOff = 0.0;
            bool bestFits = false;
            for (const int cell : frontiers[f].cells) {
                if (robot.blacklisted(cell)) continue;
                const bool fits = grid.clearance(cell) != OccupancyGrid::TOO_NEAR;
                const double ox = cell % width - places[f].middleX;
                const double oy = cell / width - places[f].middleY;
                const double off = ox * ox + oy * oy;
                if (best < 0 || (fits && !bestFits) || (fits == bestFits && off < bestOff)) {
                    best = cell;
                    bestOff = off;
                    bestFits = fits;
                }
            }
            if (best < 0) continue;
            any = true;
            if (taken[f]) continue;
            const double distance = std::hypot(grid.centreX(best) / grid.cellSize() - px,
                                               grid.centreY(best) / grid.cellSize() - py);
            pairs.push_back(
                {settings_.potentialScale * distance -
                     settings_.gainScale * double(frontiers[f].cells.size()) * grid.cellSize(),
                 k, f, best});
        }
        // None left to it at all, not even one another robot holds: it is done.
        if (!any) robots_[k].finish(map_.frontiers.changes());
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.cost != b.cost) return a.cost < b.cost;
        if (a.robot != b.robot) return a.robot < b.robot;
        return a.cell < b.cell;
    });
    const auto claimNear = [&](int cell) {
        for (std::size_t f = 0; f < places.size(); ++f)
            taken[f] = taken[f] || near(places[f], width, cell, reach);
    };
    std::vector<int> tries(robots_.size(), 0);
    for (const Pair& pair : pairs) {
        ExplorerRobot& robot = robots_[pair.robot];
        if (!robot.wantsGoal() || taken[pair.frontier] || tries[pair.robot] >= TRIES_PER_CHOICE)
            continue;
        if (robot.resume(pair.cell)) {
            claimNear(pair.cell);
            continue;
        }
        ++tries[pair.robot];
        std::vector<int> path = map_.planner.plan(grid, grid.cellOf(robot.pose().x, robot.pose().y),
                                                  pair.cell, int(pair.robot));
        if (path.empty()) {
            robot.unreachable(pair.cell);
            continue;
        }
        robot.takeGoal(pair.cell, std::move(path), step);
        claimNear(pair.cell);
    }
}

std::vector<DriveKeys> Explorer::answer(const std::vector<RobotState>& states) {
    const std::size_t n = robots_.size();
    for (std::size_t k = 0; k < n; ++k) robots_[k].see(states[k]);
    if (n > 1) {
        std::vector<std::pair<double, double>> midpoints;
        for (const ExplorerRobot& robot : robots_)
            midpoints.emplace_back(robot.pose().x, robot.pose().y);
        map_.planner.placeRobots(map_.grid, std::move(midpoints));
    }
    bool learnt = false;
    for (std::size_t k = 0; k < n; ++k)
        if (states[k].step > 0) {
            learn(k, states);
            learnt = true;
        }
    if (learnt) map_.frontiers.update(map_.grid);
    // A team's robot that found nothing left looks again once the others have found more.
    if (n > 1)
        for (ExplorerRobot& robot : robots_) robot.wake(map_.frontiers.changes());
    std::vector<std::optional<DriveKeys>> settled(n);
    for (std::size_t k = 0; k < n; ++k) settled[k] = robots_[k].decide(states[k], away(k, states));
    // Every so often the team's goals are given out afresh, from where its robots now are.
    const long long step = states[0].step;
    if (n > 1 && settings_.reassignSeconds > 0.0 &&
        double(step - reassignedAt_) * SECONDS_PER_STEP >= settings_.reassignSeconds - 1e-9) {
        reassignedAt_ = step;
        for (ExplorerRobot& robot : robots_) robot.release();
    }
    assignGoals(step);
    std::vector<DriveKeys> keys(n);
    for (std::size_t k = 0; k < n; ++k)
        keys[k] = settled[k]             ? *settled[k]
                  : robots_[k].driving() ? robots_[k].follow(states[k])
                                         : DriveKeys();
    return keys;
}
