#include <algorithm>

#include "world/robot_world.h"
#include "world/team_threads.h"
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
    if (realism.slipSigma > 0.0) slipFactors(0, leftSlip, rightSlip);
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
    if (realism.rangeNoise() || realism.odometryNoise()) tellReadings(0, leftBefore, rightBefore);
    ++stepCount;
    return collided;
}

Contact RobotWorld::sense(Robot& robot, TeamView team, Contact contact, Vec2 forwardDirection,
                          Vec2 axleDirection, const PoseCells* proper) {
    const Vec3 movedAxle = difference(robot.rightWheel, robot.leftWheel);
    sweepSensors(robot, team, robot.axleMidpoint(), forwardDirection, axleDirection);
    // A robot held back at a wall has its contact already.
    contact.wall =
        sweepAxle(team, {robot.leftWheel.x, robot.leftWheel.y}, {movedAxle.x, movedAxle.y}, proper)
            .wall ||
        contact.wall;
    if (contact.any()) {
        robot.rightSpeed = 0.0f;
        robot.leftSpeed = 0.0f;
    }
    return contact;
}

TeamView RobotWorld::teamView(int k) {
    if (robotCells.empty()) return {};
    return {robotCells.data(), coveredBits.data(), std::uint16_t(k + 1),
            seenBits.data() + std::size_t(k) * seenStride};
}

void RobotWorld::moveRobot(int k) {
    Robot& robot = this->robot(k);
    TeamMove& move = teamMoves_[std::size_t(k)];
    move.left = robot.leftWheel;
    move.right = robot.rightWheel;
    move.contact = Contact{};
    double leftSlip = 1.0;
    double rightSlip = 1.0;
    if (realism.slipSigma > 0.0) slipFactors(k, leftSlip, rightSlip);
    const Heading heading = drive(robot, teamStepSeconds_, teamKeys_[k], leftSlip, rightSlip);
    move.forward = heading.forward;
    move.axle = heading.axle;
    const Vec3 movedAxle = difference(robot.rightWheel, robot.leftWheel);
    if (realism.walls == WallMode::HOLD &&
        axleTouches({robot.leftWheel.x, robot.leftWheel.y}, {movedAxle.x, movedAxle.y})) {
        robot.leftWheel = move.left;
        robot.rightWheel = move.right;
        move.contact.wall = true;
    }
    findRobotCells(k);
}

void RobotWorld::holdAtRobots(Contact* contacts) {
    bool held = false;
    for (int k = 0; k < robotCount(); ++k) {
        if (!contacts[k].robot) continue;
        const TeamMove& move = teamMoves_[std::size_t(k)];
        robot(k).leftWheel = move.left;
        robot(k).rightWheel = move.right;
        findRobotCells(k);
        held = true;
    }
    if (!held) return;
    // Every robot that moved passed cells no other robot's step passed, and the robots put back
    // stand where they stood apart before the step: the layer stamped again has no contacts.
    std::vector<Contact> none(static_cast<std::size_t>(robotCount()));
    stampRobots(none.data());
}

void RobotWorld::senseRobot(int k) {
    MarkGrid::ledger = &ledgers_[std::size_t(k)];
    Robot& robot = this->robot(k);
    TeamMove& move = teamMoves_[std::size_t(k)];
    // The cells of its axle proper where it stands, found for the layer when it is the pose the
    // drive ended in.
    const PoseCells* proper = nullptr;
    for (const PoseCells& pose : move.poses)
        if (pose.at({robot.leftWheel.x, robot.leftWheel.y},
                    {robot.rightWheel.x, robot.rightWheel.y}))
            proper = &pose;
    move.contact = sense(robot, teamView(k), move.contact, move.forward, move.axle, proper);
    if (realism.rangeNoise() || realism.odometryNoise()) tellReadings(k, move.left, move.right);
    MarkGrid::ledger = nullptr;
}

void RobotWorld::advanceTeam(double dt, const DriveKeys* keys, Contact* contacts,
                             TeamThreads* threads) {
    const int count = robotCount();
    if (count == 1) {
        contacts[0] = Contact{};
        contacts[0].wall = advance(dt, keys[0]);
        return;
    }
    time = time + dt;
    known.newlySeen.clear();
    teamMoves_.resize(std::size_t(count));
    ledgers_.resize(std::size_t(count));
    teamStepSeconds_ = dt;
    teamKeys_ = keys;
    // The robots drive and sense side by side, or one after another on this thread: the same
    // wheels and marks.
    const bool sideBySide = threads && threads->threads() > 1;
    const auto eachRobot = [&](void (RobotWorld::*part)(int)) {
        if (sideBySide) {
            threads->forEachRobot(*this, part);
        } else {
            for (int k = 0; k < count; ++k) (this->*part)(k);
        }
    };
    eachRobot(&RobotWorld::moveRobot);
    teamKeys_ = nullptr;
    stampRobots(contacts);
    if (realism.walls == WallMode::HOLD) holdAtRobots(contacts);
    for (int k = 0; k < count; ++k) teamMoves_[std::size_t(k)].contact.robot = contacts[k].robot;
    // On one thread the robots mark the grid one after another, straight into its counts and
    // its cells seen first, in the order the ledgers would add up to.
    known.sideBySide = sideBySide;
    eachRobot(&RobotWorld::senseRobot);
    known.sideBySide = false;
    for (int k = 0; k < count; ++k) contacts[k] = teamMoves_[std::size_t(k)].contact;
    // A cell one robot tracked first may have become an obstacle by another's ray, where the
    // track's cells and the layer's part by a rounding: it is seen no longer, so that the cells
    // seen first are the same whichever robot marked first.
    const auto stillSeen = [this](std::uint32_t i) { return MarkCounts::seen(known.cells[i]); };
    if (sideBySide) {
        for (MarkLedger& ledger : ledgers_) {
            known.counts.add(ledger.changes);
            for (const std::uint32_t i : ledger.newlySeen)
                if (stillSeen(i)) known.newlySeen.push_back(i);
            ledger.changes = MarkCounts{};
            ledger.newlySeen.clear();
        }
    } else {
        std::vector<std::uint32_t>& seen = known.newlySeen;
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [&](std::uint32_t i) { return !stillSeen(i); }),
                   seen.end());
    }
    ++stepCount;
}
