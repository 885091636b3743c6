#include "frontier/wheel_follower.h"

#include <algorithm>
#include <cmath>

#include "world/robot_world.h"
#include "world/wheel_drive.h"

namespace wheels {

namespace {

constexpr double SPEED_STEP = STEP_SECONDS * SPEED_CHANGE_PER_SECOND;
// Further off the heading than this, the robot turns on the spot first.
constexpr double TURN_ON_THE_SPOT = 0.6;
// The speed difference between the wheels wanted for each radian off the heading: the wheels
// turn the robot by their difference x ADVANCE_FACTOR radians a step, and the speeds take about
// ten steps to follow the keys, so the turn is asked for gently.
constexpr double TURN_GAIN = 0.8;

double nextSpeed(double speed, int key) {
    return std::clamp((speed + SPEED_STEP * key) * double(SPEED_DAMPING), -double(SPEED_LIMIT),
                      double(SPEED_LIMIT));
}

// -1 (slower), 0 or +1 (faster): the key whose step comes nearest to `want`.
int keyToward(double speed, double want) {
    int best = 0;
    for (const int key : {-1, 1})
        if (std::abs(nextSpeed(speed, key) - want) < std::abs(nextSpeed(speed, best) - want))
            best = key;
    return best;
}

}  // namespace

double cruiseSpeed() {
    return SPEED_STEP * double(SPEED_DAMPING) / (1.0 - double(SPEED_DAMPING));
}

DriveKeys keysToward(double leftSpeed, double rightSpeed, double wantLeft, double wantRight) {
    const int left = keyToward(leftSpeed, wantLeft);
    const int right = keyToward(rightSpeed, wantRight);
    unsigned bits = 0;
    if (left > 0) bits |= DriveKeys::LEFT_FASTER;
    if (left < 0) bits |= DriveKeys::LEFT_SLOWER;
    if (right > 0) bits |= DriveKeys::RIGHT_FASTER;
    if (right < 0) bits |= DriveKeys::RIGHT_SLOWER;
    return DriveKeys(bits);
}

DriveKeys keysToPoint(const Pose& pose, double leftSpeed, double rightSpeed, double x, double y,
                      double slowWithin) {
    const double cruise = cruiseSpeed();
    const double off = std::remainder(std::atan2(y - pose.y, x - pose.x) - pose.heading,
                                      2.0 * M_PI);  // positive to the left
    if (std::abs(off) > TURN_ON_THE_SPOT) return keysToTurn(leftSpeed, rightSpeed, off > 0.0);
    const double difference = std::clamp(off * TURN_GAIN, -2.0 * cruise, 2.0 * cruise);
    double ahead = cruise * (1.0 - std::abs(off) / TURN_ON_THE_SPOT);
    const double distance = std::hypot(x - pose.x, y - pose.y);
    if (distance < slowWithin) ahead *= std::max(0.3, distance / slowWithin);
    ahead = std::min(ahead, cruise - std::abs(difference) * 0.5);
    return keysToward(leftSpeed, rightSpeed, ahead - difference * 0.5, ahead + difference * 0.5);
}

DriveKeys keysToTurn(double leftSpeed, double rightSpeed, bool left) {
    const double cruise = cruiseSpeed();
    return left ? keysToward(leftSpeed, rightSpeed, -cruise, cruise)
                : keysToward(leftSpeed, rightSpeed, cruise, -cruise);
}

}  // namespace wheels
