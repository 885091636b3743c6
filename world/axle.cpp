#include <algorithm>
#include <cmath>
#include <cstdint>

#include "world/robot_world.h"

namespace {

constexpr double SWEEP_INCREMENT = 0.01;
// A robot is stamped where its axle was at the step's end and at poses a cell apart back to where
// it began; a pose that jumped further than this many cells (a wild speed) is stamped at its end.
constexpr int MAX_SUB_POSES = 64;

constexpr int AXLE_SAMPLE_COUNT = stepsBelow(AXLE_SWEEP_FIRST, SWEEP_INCREMENT, AXLE_SWEEP_BOUND);

// The sweep's samples along the axle line, as a fraction of it from the left wheel, as repeated
// addition makes them, and which of them lie on the axle proper, from 0 to 1: the same for every
// sweep.
struct AxleSamples {
    double t[AXLE_SAMPLE_COUNT];
    int properFirst;
    int properEnd;
};

constexpr AxleSamples makeAxleSamples() {
    AxleSamples samples{};
    double t = AXLE_SWEEP_FIRST;
    samples.properFirst = AXLE_SAMPLE_COUNT;
    for (int i = 0; i < AXLE_SAMPLE_COUNT; ++i, t += SWEEP_INCREMENT) {
        samples.t[i] = t;
        if (t >= 0.0 && samples.properFirst == AXLE_SAMPLE_COUNT) samples.properFirst = i;
        if (t <= 1.0) samples.properEnd = i + 1;
    }
    return samples;
}

constexpr AxleSamples AXLE_SAMPLES = makeAxleSamples();

// Calls visit(cell) for the samples of the sweep along the axle line from `first` to before
// `end`.
template <class Visit>
void sweepAxleSamples(const MapView& map, Vec2 leftWheelPoint, Vec2 movedAxle, int first, int end,
                      Visit visit) {
    for (int i = first; i < end; ++i) {
        const double t = AXLE_SAMPLES.t[i];
        visit(map.cellOf(float(leftWheelPoint.x + movedAxle.x * t),
                         float(leftWheelPoint.y + movedAxle.y * t)));
    }
}

// Calls visit(cell) for each sample of the axle proper.
template <class Visit>
void sweepAxleProper(const MapView& map, Vec2 leftWheelPoint, Vec2 movedAxle, Visit visit) {
    sweepAxleSamples(map, leftWheelPoint, movedAxle, AXLE_SAMPLES.properFirst,
                     AXLE_SAMPLES.properEnd, visit);
}

}  // namespace

bool RobotWorld::axleTouches(Vec2 leftWheelPoint, Vec2 movedAxle) const {
    const MapView map = view();
    bool touches = false;
    sweepAxleProper(map, leftWheelPoint, movedAxle,
                    [&](Cell cell) { touches = touches || blocked(map.obstacleValue(cell)); });
    return touches;
}

bool RobotWorld::sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle) {
    return sweepAxle(TeamView{}, leftWheelPoint, movedAxle, nullptr).any();
}

Contact RobotWorld::sweepAxle(TeamView team, Vec2 leftWheelPoint, Vec2 movedAxle,
                              const PoseCells* proper) {
    const MapView map = view();
    Contact contact;
    // The axle proper: its track is marked before its obstacle test.
    const auto track = [&](std::size_t at, bool blockedCell) {
        if (known.cells[at] < MARK_ROBOT) known.mark(at, MARK_ROBOT, !blockedCell);
        team.saw(at);
        if (blockedCell) contact.wall = true;
    };
    // Beyond the wheels: the cells it sees.
    const auto beyond = [&](Cell cell) {
        const double value = map.obstacleValue(cell);
        map.markSeen(known, cell, value);
        if (map.contains(cell) && !blocked(value)) team.saw(map.index(cell));
    };
    sweepAxleSamples(map, leftWheelPoint, movedAxle, 0, AXLE_SAMPLES.properFirst, beyond);
    if (proper) {
        for (const std::size_t at : proper->cells) track(at, map.blue[at] >= BLOCKED_BLUE);
        if (proper->offMap) contact.wall = true;
    } else {
        sweepAxleProper(map, leftWheelPoint, movedAxle, [&](Cell cell) {
            if (map.contains(cell))
                track(map.index(cell), blocked(map.obstacleValue(cell)));
            else
                contact.wall = true;
        });
    }
    sweepAxleSamples(map, leftWheelPoint, movedAxle, AXLE_SAMPLES.properEnd, AXLE_SAMPLE_COUNT,
                     beyond);
    return contact;
}

void RobotWorld::findRobotCells(int k) {
    const MapView map = view();
    TeamMove& from = teamMoves_[std::size_t(k)];
    const Robot& to = robot(k);
    std::vector<std::size_t>& cells = from.cells;
    cells.clear();
    // The cells of the axle proper from `left` to `right`, a cell once for each run of samples,
    // and whether any sample lies off the map.
    const auto findCells = [&map](const Vec3& left, const Vec3& right,
                                  std::vector<std::size_t>& into) {
        const Vec3 axle = difference(right, left);
        bool offMap = false;
        sweepAxleProper(map, {left.x, left.y}, {axle.x, axle.y}, [&](Cell cell) {
            if (!map.contains(cell)) {
                offMap = true;
                return;
            }
            const std::size_t at = map.index(cell);
            if (into.empty() || into.back() != at) into.push_back(at);
        });
        return offMap;
    };
    const auto knownPose = [&from](Vec2 left, Vec2 right) -> PoseCells* {
        for (PoseCells& pose : from.poses)
            if (pose.at(left, right)) return &pose;
        return nullptr;
    };
    const Vec2 startLeft{from.left.x, from.left.y};
    const Vec2 startRight{from.right.x, from.right.y};
    const PoseCells* const start = knownPose(startLeft, startRight);
    // Cells a sub-pose apart at most, so that two robots crossing in one step meet.
    const double cellEdge = double(size) / std::max(width, height);
    const double moved = std::max(
        std::hypot(double(to.leftWheel.x) - from.left.x, double(to.leftWheel.y) - from.left.y),
        std::hypot(double(to.rightWheel.x) - from.right.x, double(to.rightWheel.y) - from.right.y));
    // Spans of a cell at most from the end back to the start, or the end alone.
    const int spans = moved < cellEdge * MAX_SUB_POSES ? 1 + int(moved / cellEdge) : 0;
    for (int p = spans; p >= 0; --p) {
        const double f = spans > 0 ? double(p) / spans : 1.0;
        const Vec3 left = plusScaled(from.left, difference(to.leftWheel, from.left), f);
        const Vec3 right = plusScaled(from.right, difference(to.rightWheel, from.right), f);
        const Vec2 leftPoint{left.x, left.y};
        const Vec2 rightPoint{right.x, right.y};
        PoseCells* known = knownPose(leftPoint, rightPoint);
        if (!known && p == spans) {
            // The pose this step ends in, which the next begins from: kept in place of the
            // pose other than the one this step began from.
            known = &from.poses[start == &from.poses[0] ? 1 : 0];
            known->left = leftPoint;
            known->right = rightPoint;
            known->found = true;
            known->cells.clear();
            known->offMap = findCells(left, right, known->cells);
        }
        if (known)
            cells.insert(cells.end(), known->cells.begin(), known->cells.end());
        else
            findCells(left, right, cells);
    }
}

void RobotWorld::stampRobots(Contact* contacts) {
    for (const std::size_t at : stamped_) {
        robotCells[at] = NO_ROBOT;
        coveredBits[at >> 3] = 0;
    }
    stamped_.clear();
    const int count = robotCount();
    for (int k = 0; k < count; ++k) {
        const std::uint16_t self = std::uint16_t(k + 1);
        for (const std::size_t at : teamMoves_[std::size_t(k)].cells) {
            std::uint16_t& mark = robotCells[at];
            if (mark == NO_ROBOT) {
                mark = self;
                setCellBit(coveredBits.data(), at);
                stamped_.push_back(at);
            } else if (mark != self) {
                mark = SEVERAL_ROBOTS;
            }
        }
    }
    // The layer is whole: a robot met another where a cell of its own is not its alone.
    for (int k = 0; k < count; ++k) {
        const std::uint16_t self = std::uint16_t(k + 1);
        contacts[k] = Contact{};
        for (const std::size_t at : teamMoves_[std::size_t(k)].cells)
            if (robotCells[at] != self) contacts[k].robot = true;
    }
}
