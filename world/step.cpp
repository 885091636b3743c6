#include "world/robot_world.h"
#include "world/wheel_drive.h"

namespace {

// The ground-plane direction of `v`. A vector without length has no direction; it gives the zero
// direction rather than not-a-number, so coincident wheels sense only their own cell.
Vec2 directionOf(const Vec3& v, double length) {
    if (!(length > 0.0)) return {};
    return {float(v.x / length), float(v.y / length)};
}

void limitSpeed(float& speed) {
    if (speed < -SPEED_LIMIT)
        speed = -SPEED_LIMIT;
    else if (speed > SPEED_LIMIT)
        speed = SPEED_LIMIT;
}

// The directions of the pose a robot's step begins in, which orient the whole step, though the
// wheels move.
struct Heading {
    Vec2 forward;
    Vec2 axle;
};

// Moves the wheels of `robot` by a step of `dt` with `keys` held, each wheel's advance scaled by
// its slip factor (exactly 1 without slip, the advance then the same bits).
Heading drive(Robot& robot, double dt, DriveKeys keys, double leftSlip, double rightSlip) {
    const Vec3 axle = difference(robot.rightWheel, robot.leftWheel);
    const double axleLength = lengthOf(axle);
    const Vec3 forward{-axle.y, axle.x, 0.0f};
    const Heading heading{directionOf(forward, lengthOf(forward)), directionOf(axle, axleLength)};

    const double speedChange = dt * SPEED_CHANGE_PER_SECOND;
    float& leftSpeed = robot.leftSpeed;
    float& rightSpeed = robot.rightSpeed;
    if (keys.held(DriveKeys::LEFT_FASTER)) leftSpeed = float(leftSpeed + speedChange);
    if (keys.held(DriveKeys::LEFT_SLOWER)) leftSpeed = float(leftSpeed - speedChange);
    if (keys.held(DriveKeys::RIGHT_FASTER)) rightSpeed = float(rightSpeed + speedChange);
    if (keys.held(DriveKeys::RIGHT_SLOWER)) rightSpeed = float(rightSpeed - speedChange);

    leftSpeed = float(double(leftSpeed) * SPEED_DAMPING);
    rightSpeed = float(double(rightSpeed) * SPEED_DAMPING);
    limitSpeed(leftSpeed);
    limitSpeed(rightSpeed);

    // forward is not normalised: a wheel's advance scales with the axle length.
    robot.leftWheel =
        plusScaled(robot.leftWheel, forward, double(leftSpeed) * ADVANCE_FACTOR * leftSlip);
    robot.rightWheel =
        plusScaled(robot.rightWheel, forward, double(rightSpeed) * ADVANCE_FACTOR * rightSlip);

    // Pull the wheels toward an axle length of 0.1, symmetrically about the midpoint.
    const double correction = (axleLength * AXLE_GAIN - 1.0) * 0.5;
    robot.rightWheel = plusScaled(robot.rightWheel, axle, -correction);
    robot.leftWheel = plusScaled(robot.leftWheel, axle, correction);
    return heading;
}

}  // namespace

bool RobotWorld::advance(double dt, DriveKeys keys) {
    time = time + dt;
    known.newlySeen.clear();
    const Vec3 leftBefore = leftWheel;
    const Vec3 rightBefore = rightWheel;
    // A wheel that slips advances by a drawn share more or less.
    double leftSlip = 1.0;
    double rightSlip = 1.0;
    if (realism.slipSigma > 0.0) slipFactors(leftSlip, rightSlip);
    // The pose at entry orients this whole step, though the wheels move.
    const Heading heading = drive(*this, dt, keys, leftSlip, rightSlip);

    Vec3 movedAxle = difference(rightWheel, leftWheel);
    // Walls that hold: a move that would touch is undone before anything is sensed or marked, so
    // the robot senses and marks only where it stands.
    const bool held = realism.walls == WallMode::HOLD &&
                      axleTouches({leftWheel.x, leftWheel.y}, {movedAxle.x, movedAxle.y});
    if (held) {
        leftWheel = leftBefore;
        rightWheel = rightBefore;
        movedAxle = difference(rightBefore, leftBefore);
    }
    sweepSensors(axleMidpoint(), heading.forward, heading.axle);
    const bool collided = sweepAxle({leftWheel.x, leftWheel.y}, {movedAxle.x, movedAxle.y}) || held;
    if (collided) {
        rightSpeed = 0.0f;
        leftSpeed = 0.0f;
    }
    if (realism.rangeNoise() || realism.odometryNoise()) tellReadings(leftBefore, rightBefore);
    ++stepCount;
    return collided;
}

Contact RobotWorld::sense(Robot& robot, TeamView team, Contact contact, Vec2 forwardDirection,
                          Vec2 axleDirection) {
    const Vec3 movedAxle = difference(robot.rightWheel, robot.leftWheel);
    sweepSensors(robot, team, robot.axleMidpoint(), forwardDirection, axleDirection);
    contact.wall =
        sweepAxle(team, {robot.leftWheel.x, robot.leftWheel.y}, {movedAxle.x, movedAxle.y}).wall;
    if (contact.any()) {
        robot.rightSpeed = 0.0f;
        robot.leftSpeed = 0.0f;
    }
    return contact;
}

TeamView RobotWorld::teamView(int k) {
    if (robotCells.empty()) return {};
    return {robotCells.data(), std::uint16_t(k + 1), seenBits.data() + std::size_t(k) * seenStride};
}

void RobotWorld::advanceTeam(double dt, const DriveKeys* keys, Contact* contacts) {
    const int count = robotCount();
    if (count == 1) {
        contacts[0] = Contact{};
        contacts[0].wall = advance(dt, keys[0]);
        return;
    }
    // A team's step knows no noise, slip or walls that hold (the options refuse them together).
    time = time + dt;
    known.newlySeen.clear();
    std::vector<Heading> headings(std::size_t(count), Heading{});
    std::vector<Robot> before;
    before.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        before.push_back(robot(k));
        headings[std::size_t(k)] = drive(robot(k), dt, keys[k], 1.0, 1.0);
    }
    stampRobots(before, contacts);
    // The grid keeps its counts and its newly seen cells as it is marked: one robot at a time.
    for (int k = 0; k < count; ++k)
        contacts[k] = sense(robot(k), teamView(k), contacts[k], headings[std::size_t(k)].forward,
                            headings[std::size_t(k)].axle);
    ++stepCount;
}
