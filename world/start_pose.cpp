#include "world/start_pose.h"

#include <algorithm>
#include <cmath>

#include "world/robot_world.h"
#include "world/shortest_decimal.h"

namespace {

// Each wheel stands this far from the axle's midpoint at the start...
constexpr double START_HALF_AXLE = 0.03;
// ...and this far once the step has pulled the axle to its length, within a few steps.
constexpr double SETTLED_HALF_AXLE = AXLE_LENGTH / 2;
constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;
constexpr int RANDOM_DRAWS = 100000;
// Two robots' settled axles closer than this many cells touch: their cells would meet, or lie
// side by side, in the first steps.
constexpr double TOUCH_CELLS = 2.0;

// The unit vector from the midpoint toward the left wheel: the heading turned a quarter left.
struct Across {
    double x;
    double y;
};

Across acrossOf(double degrees) {
    const double radians = degrees * DEGREES_TO_RADIANS;
    return {-std::sin(radians), std::cos(radians)};
}

// A point the world holds in floats, as messages show it.
std::string pointText(float x, float y) {
    return "(" + shortestFixed(x) + ", " + shortestFixed(y) + ")";
}

// Where a line of the robot first meets a blocked cell or leaves the map.
struct LineFault {
    enum Part { NONE, LEFT_WHEEL, RIGHT_WHEEL, AXLE } part = NONE;
    float x = 0.0f;
    float y = 0.0f;
    bool offMap = false;

    std::string text() const {
        if (part == NONE) return "";
        const char* name = part == LEFT_WHEEL    ? "the left wheel"
                           : part == RIGHT_WHEEL ? "the right wheel"
                                                 : "the axle";
        return std::string(name) + " at " + pointText(x, y) +
               (offMap ? " is off the map" : " is on an obstacle");
    }
};

// Whether the point lies off the map or on a blocked cell: off the map is outside the world's
// square, though a point just below 0 still truncates into the first cell.
bool faultAt(const MapView& map, float x, float y, LineFault::Part part, LineFault& fault) {
    const Cell c = map.cellOf(x, y);
    const bool off =
        !(x >= 0.0f && y >= 0.0f && x < WORLD_SIZE && y < WORLD_SIZE) || !map.contains(c);
    if (!off && !blocked(map.obstacleValue(c))) return false;
    fault = {part, x, y, off};
    return true;
}

// The wheels, then the line between them sampled four times a cell, each point narrowed to float
// as the world holds its wheels.
LineFault lineFault(const MapView& map, Vec2 left, Vec2 right) {
    LineFault fault;
    if (faultAt(map, left.x, left.y, LineFault::LEFT_WHEEL, fault) ||
        faultAt(map, right.x, right.y, LineFault::RIGHT_WHEEL, fault))
        return fault;
    const double length = std::hypot(double(right.x) - left.x, double(right.y) - left.y);
    const double cell = double(WORLD_SIZE) / (map.width > map.height ? map.width : map.height);
    const int samples = 1 + int(std::ceil(length / (cell * 0.25)));
    for (int i = 1; i < samples; ++i) {
        const double t = double(i) / samples;
        const float x = float(left.x + (double(right.x) - left.x) * t);
        const float y = float(left.y + (double(right.y) - left.y) * t);
        if (faultAt(map, x, y, LineFault::AXLE, fault)) break;
    }
    return fault;
}

Vec2 wheelAt(const StartPose& pose, Across across, double offset) {
    return {float(pose.x + across.x * offset), float(pose.y + across.y * offset)};
}

// The fault of the robot at `pose` with each wheel `half` from the midpoint.
LineFault poseFault(const MapView& map, const StartPose& pose, double half) {
    const Across across = acrossOf(pose.degrees);
    return lineFault(map, wheelAt(pose, across, half), wheelAt(pose, across, -half));
}

// Why a robot at `pose` collides standing still: its wheels and axle as placed, or as the step
// draws them out to the axle's length, which covers every length between (the midpoint stays).
std::string roomProblem(const MapView& map, const StartPose& pose) {
    const LineFault placed = poseFault(map, pose, START_HALF_AXLE);
    if (placed.part != LineFault::NONE) return placed.text();
    const LineFault settled = poseFault(map, pose, SETTLED_HALF_AXLE);
    if (settled.part != LineFault::NONE)
        return settled.text() + " once the wheels have drawn out to " + shortestFixed(AXLE_LENGTH) +
               " apart";
    return "";
}

}  // namespace

void placeRobot(Robot& robot, const StartPose& pose) {
    const Across across = acrossOf(pose.degrees);
    const Vec2 left = wheelAt(pose, across, START_HALF_AXLE);
    const Vec2 right = wheelAt(pose, across, -START_HALF_AXLE);
    robot.leftWheel = {left.x, left.y, 0.0f};
    robot.rightWheel = {right.x, right.y, 0.0f};
    robot.leftSpeed = 0.0f;
    robot.rightSpeed = 0.0f;
}

std::string startProblem(const RobotWorld& world, const StartPose& pose) {
    return roomProblem(world.view(), pose);
}

std::string randomStart(const RobotWorld& world, std::uint64_t seed, StartPose& pose) {
    std::uint64_t state = seed;
    if (drawStart(world, state, pose, [](const StartPose&) { return true; })) return "";
    return "no free start found in " + std::to_string(RANDOM_DRAWS) +
           " draws: the map has no room for the robot";
}

bool drawStart(const RobotWorld& world, std::uint64_t& state, StartPose& pose,
               const std::function<bool(const StartPose&)>& accept) {
    // Whole thousandths across the world's edge, so the text of a drawn start is short and exact.
    const std::uint64_t positions = std::uint64_t(double(world.size) * 1000.0);
    for (int draw = 0; draw < RANDOM_DRAWS; ++draw) {
        StartPose candidate;
        candidate.x = double(nextRandom(state) % positions) / 1000.0;
        candidate.y = double(nextRandom(state) % positions) / 1000.0;
        candidate.degrees = double(nextRandom(state) % 360);
        // The room a given start must have, or the robot would collide as soon as it starts.
        if (!roomProblem(world.view(), candidate).empty() || !accept(candidate)) continue;
        pose = candidate;
        return true;
    }
    return false;
}

int startDraws() {
    return RANDOM_DRAWS;
}

bool startsTouch(const RobotWorld& world, const StartPose& a, const StartPose& b) {
    // The settled axles as segments from wheel to wheel; the distance of two segments that do
    // not cross is that of an end of one from the other.
    struct Segment {
        double x0, y0, x1, y1;
    };
    const auto settled = [](const StartPose& pose) {
        const Across across = acrossOf(pose.degrees);
        return Segment{pose.x + across.x * SETTLED_HALF_AXLE, pose.y + across.y * SETTLED_HALF_AXLE,
                       pose.x - across.x * SETTLED_HALF_AXLE,
                       pose.y - across.y * SETTLED_HALF_AXLE};
    };
    const auto pointToSegment = [](double px, double py, const Segment& s) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0.0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0.0;
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
        return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
    };
    const auto side = [](double px, double py, const Segment& s) {
        return (s.x1 - s.x0) * (py - s.y0) - (s.y1 - s.y0) * (px - s.x0);
    };
    const Segment p = settled(a), q = settled(b);
    const bool cross = side(q.x0, q.y0, p) * side(q.x1, q.y1, p) < 0.0 &&
                       side(p.x0, p.y0, q) * side(p.x1, p.y1, q) < 0.0;
    const double distance =
        cross ? 0.0
              : std::min(std::min(pointToSegment(p.x0, p.y0, q), pointToSegment(p.x1, p.y1, q)),
                         std::min(pointToSegment(q.x0, q.y0, p), pointToSegment(q.x1, q.y1, p)));
    const double cell = double(world.size) / std::min(world.width, world.height);
    return distance < TOUCH_CELLS * cell;
}

std::string startText(const StartPose& pose) {
    return shortestFixed(pose.x) + "," + shortestFixed(pose.y) + "," + shortestFixed(pose.degrees);
}
