/*
 * Turns one line of text into a RobotState, or into a message saying why it can't. readRobotState
 * walks the line once, with nextField moving a shared position along, and checks the collision
 * flag and the ranges only once the field count is right. The state is filled along the way, so
 * after a non-empty answer it may be half written.
 */
#include "frontier/robot_state.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "image/printable_text.h"

namespace {

constexpr int LEADING_FIELDS = 9;

// The next field of `line` from `at`, up to a single space or the end; moves `at` past it.
bool nextField(const std::string& line, std::size_t& at, const char*& begin, const char*& end) {
    // The last field leaves `at` one past the line's size, a trailing space leaves it equal: "1 2"
    // and "1 2 " both end at 4, but the second still holds an empty field, which the caller counts
    // as one too many.
    if (at > line.size()) return false;
    const std::size_t stop = line.find(' ', at);
    const std::size_t last = stop == std::string::npos ? line.size() : stop;
    begin = line.data() + at;
    end = line.data() + last;
    at = last + 1;
    return begin != end;
}

bool readNumber(const char* begin, const char* end, double& value) {
    // A range as the runner writes it, "0.ddd", without the general parser.
    if (end - begin == 5 && begin[0] == '0' && begin[1] == '.' && unsigned(begin[2] - '0') < 10 &&
        unsigned(begin[3] - '0') < 10 && unsigned(begin[4] - '0') < 10) {
        // A single division rounds once, so "0.137" becomes 137 / 1000.0, the same double
        // from_chars gives.
        value = ((begin[2] - '0') * 100 + (begin[3] - '0') * 10 + (begin[4] - '0')) / 1000.0;
        return true;
    }
    const auto result = std::from_chars(begin, end, value);
    // from_chars stops at the first character it can't use and accepts "inf" and "nan", hence the
    // other two tests.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

}  // namespace

std::string readRobotState(const std::string& line, RobotState& state) {
    constexpr int FIELDS = LEADING_FIELDS + FAN_RAY_COUNT;
    double values[FIELDS];
    std::size_t at = 0;
    for (int i = 0; i < FIELDS; ++i) {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (!nextField(line, at, begin, end))
            return "field " + std::to_string(i + 1) + " is missing (a state line has " +
                   std::to_string(FIELDS) + " fields, separated by single spaces)";
        if (i == 0) {
            const auto result = std::from_chars(begin, end, state.step);
            if (result.ec != std::errc() || result.ptr != end || state.step < 0)
                return "bad step '" + printableText(std::string(begin, end)) + "'";
            continue;
        }
        if (!readNumber(begin, end, values[i]))
            return "field " + std::to_string(i + 1) + " '" +
                   printableText(std::string(begin, end)) + "' is not a number";
    }
    if (at <= line.size()) return "more than " + std::to_string(FIELDS) + " fields";
    if (values[8] != 0.0 && values[8] != 1.0) return "collided is neither 0 nor 1";
    state.time = values[1];
    state.leftX = values[2];
    state.leftY = values[3];
    state.rightX = values[4];
    state.rightY = values[5];
    state.leftSpeed = values[6];
    state.rightSpeed = values[7];
    state.collided = values[8] == 1.0;
    for (int k = 0; k < FAN_RAY_COUNT; ++k) {
        const double range = values[LEADING_FIELDS + k];
        // The slack is half a unit of the third decimal.
        if (range < 0.0 || range > RAY_BOUND + 0.0005)
            return "range " + std::to_string(k + 1) + " lies outside 0 to 0.2";
        state.ranges[k] = range;
    }
    return "";
}
