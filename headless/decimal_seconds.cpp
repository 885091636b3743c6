#include "headless/decimal_seconds.h"

#include <cstdlib>

#include "headless/printable_text.h"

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

}  // namespace

long long DecimalSeconds::firstStepFrom() const {
    // The whole seconds and the first two decimals make whole steps; any further digit (the
    // trailing zeros are gone) reaches into the next step.
    return whole * 100 + leadingDecimals(fraction, 2) + (fraction.size() > 2 ? 1 : 0);
}

long long DecimalSeconds::nearestSteps() const {
    return whole * 100 + leadingDecimals(fraction, 2) +
           (fraction.size() > 2 && fraction[2] >= '5' ? 1 : 0);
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
