#include "session/decimal_seconds.h"

#include <charconv>
#include <cstdlib>

#include "image/printable_text.h"
#include "world/robot_world.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first `count` decimals as a whole number of hundredths, tenths and so on.
long long leadingDecimals(const std::string& fraction, std::size_t count) {
    long long value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return value;
}

// A step is a hundredth of a second, so the first two decimals count whole steps.
static_assert(STEPS_PER_SECOND == 100, "a step is a hundredth: two decimals");
constexpr std::size_t STEP_DECIMALS = 2;

}  // namespace

long long DecimalSeconds::firstStepFrom() const {
    // The whole seconds and the first two decimals make whole steps; any further digit (the
    // trailing zeros are gone) reaches into the next step.
    return whole * STEPS_PER_SECOND + leadingDecimals(fraction, STEP_DECIMALS) +
           (fraction.size() > STEP_DECIMALS ? 1 : 0);
}

long long DecimalSeconds::nearestSteps() const {
    return whole * STEPS_PER_SECOND + leadingDecimals(fraction, STEP_DECIMALS) +
           (fraction.size() > STEP_DECIMALS && fraction[STEP_DECIMALS] >= '5' ? 1 : 0);
}

double DecimalSeconds::value() const {
    return std::strtod((std::to_string(whole) + "." + fraction + "0").c_str(), nullptr);
}

std::string readDecimalSeconds(const std::string& text, DecimalSeconds& seconds) {
    seconds = DecimalSeconds{};
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    bool digits = !whole.empty() && (point == std::string::npos || !fraction.empty());
    for (const char c : whole + fraction) digits = digits && isDigit(c);
    if (!digits) return "bad time '" + printableText(text) + "' (seconds, as in 12 or 0.35)";
    const std::size_t first = whole.find_first_not_of('0');
    if (first != std::string::npos && whole.size() - first > MAX_WHOLE_DIGITS)
        return "time '" + printableText(text) + "' is too large";
    seconds.whole = std::stoll(whole);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    seconds.fraction = fraction;
    return "";
}

std::string readRunSteps(const std::string& text, long long& steps) {
    DecimalSeconds seconds;
    const std::string problem = readDecimalSeconds(text, seconds);
    if (problem.empty()) steps = seconds.nearestSteps();
    return problem;
}

std::string secondsText(double seconds) {
    // Fixed notation, the fewest digits that read back: the runner reads no exponent.
    char text[400];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    return end.ec == std::errc() ? std::string(text, end.ptr) : "?";
}
