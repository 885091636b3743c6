/*
 * Formats one robot's state as a line of text in a stack buffer. A write pointer moves along it,
 * first past the sprintf head, then past one range after another.
 */
#include "session/state_line.h"

#include <cmath>
#include <cstdio>

#include "world/robot_world.h"

namespace {

// A range as "0.ddd": the rays sample every thousandth, so three decimals say it exactly.
char* putRange(char* out, double range) {
    // Rounds to whole thousandths and writes the digits by hand: 0.1374 becomes 137, then '1',
    // '3', '7'. A negative range is written as 0.000.
    long thousandths = std::lround(range * 1000.0);
    if (thousandths < 0) thousandths = 0;
    // From 1000 thousandths on, the fixed "0." prefix would be wrong, so sprintf writes it in
    // full.
    if (thousandths > 999) return out + std::sprintf(out, " %.3f", range);
    *out++ = ' ';
    *out++ = '0';
    *out++ = '.';
    *out++ = char('0' + thousandths / 100);
    *out++ = char('0' + thousandths / 10 % 10);
    *out++ = char('0' + thousandths % 10);
    return out;
}

}  // namespace

std::string stateLine(const RobotWorld& world, long long n, bool collided, int k) {
    // An ordinary range takes 6 characters; 24 per ray leaves room for the sprintf form.
    char text[256 + FAN_RAY_COUNT * 24];
    char* out = text;
    const Robot& robot = world.robot(k);
    const Vec3 left = world.toldLeftWheel(k);
    const Vec3 right = world.toldRightWheel(k);
    out +=
        std::sprintf(out, "%lld %s %.9g %.9g %.9g %.9g %.9g %.9g %d", n, simulatedTime(n).c_str(),
                     double(left.x), double(left.y), double(right.x), double(right.y),
                     double(robot.leftSpeed), double(robot.rightSpeed), collided ? 1 : 0);
    for (const double range : world.toldRanges(k)) out = putRange(out, n == 0 ? RAY_BOUND : range);
    *out++ = '\n';
    // The hand-written digits leave no terminating null, so the string is built from the two
    // pointers.
    return std::string(text, out);
}
