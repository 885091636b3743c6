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

}  // namespace

bool RobotWorld::advance(double dt, DriveKeys keys) {
    time = time + dt;
    known.newlySeen.clear();

    // The pose at entry orients this whole step, though the wheels move below.
    const Vec3 axle = difference(rightWheel, leftWheel);
    const double axleLength = lengthOf(axle);
    const Vec3 forward{-axle.y, axle.x, 0.0f};
    const Vec2 axleDirection = directionOf(axle, axleLength);
    const Vec2 forwardDirection = directionOf(forward, lengthOf(forward));

    const double speedChange = dt * SPEED_CHANGE_PER_SECOND;
    if (keys.held(DriveKeys::LEFT_FASTER)) leftSpeed = float(leftSpeed + speedChange);
    if (keys.held(DriveKeys::LEFT_SLOWER)) leftSpeed = float(leftSpeed - speedChange);
    if (keys.held(DriveKeys::RIGHT_FASTER)) rightSpeed = float(rightSpeed + speedChange);
    if (keys.held(DriveKeys::RIGHT_SLOWER)) rightSpeed = float(rightSpeed - speedChange);

    leftSpeed = float(double(leftSpeed) * SPEED_DAMPING);
    rightSpeed = float(double(rightSpeed) * SPEED_DAMPING);
    limitSpeed(leftSpeed);
    limitSpeed(rightSpeed);

    const Vec3 leftBefore = leftWheel;
    const Vec3 rightBefore = rightWheel;
    // A wheel that slips advances by a drawn share more or less; without slip the factor is
    // exactly 1 and the advance the same bits.
    double leftSlip = 1.0;
    double rightSlip = 1.0;
    if (realism.slipSigma > 0.0) slipFactors(leftSlip, rightSlip);
    // forward is not normalised: a wheel's advance scales with the axle length.
    leftWheel = plusScaled(leftWheel, forward, double(leftSpeed) * ADVANCE_FACTOR * leftSlip);
    rightWheel = plusScaled(rightWheel, forward, double(rightSpeed) * ADVANCE_FACTOR * rightSlip);

    // Pull the wheels toward an axle length of 0.1, symmetrically about the midpoint.
    const double correction = (axleLength * AXLE_GAIN - 1.0) * 0.5;
    rightWheel = plusScaled(rightWheel, axle, -correction);
    leftWheel = plusScaled(leftWheel, axle, correction);

    Vec3 movedAxle = difference(rightWheel, leftWheel);
    // Walls that hold: a move that would touch is undone before anything is sensed or marked, so
    // the robot senses and marks only where it stands.
    const bool held = realism.walls == WallMode::HOLD &&
                      axleTouches({leftWheel.x, leftWheel.y}, {movedAxle.x, movedAxle.y});
    if (held) {
        leftWheel = leftBefore;
        rightWheel = rightBefore;
        movedAxle = axle;
    }
    sweepSensors(axleMidpoint(), forwardDirection, axleDirection);
    const bool collided = sweepAxle({leftWheel.x, leftWheel.y}, {movedAxle.x, movedAxle.y}) || held;
    if (collided) {
        rightSpeed = 0.0f;
        leftSpeed = 0.0f;
    }
    if (realism.rangeNoise() || realism.odometryNoise()) tellReadings(leftBefore, rightBefore);
    ++stepCount;
    return collided;
}
