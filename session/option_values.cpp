/*
 * Checks and converts the texts of --every and --timeout, writing the caller's variable only once
 * the value has passed. Step counts go through parseCount, which admits plain digits alone, and
 * timeouts through DecimalSeconds followed by a range check.
 */
#include "session/option_values.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"

namespace {

constexpr double MAX_TIMEOUT = 86400.0;
constexpr long long MAX_EVERY = 1000000000;

// A whole number of at most 10 plain digits ("10", not "1e1", "0x10", "+1" or "1.0").
bool parseCount(const std::string& text, long long& value) {
    // Ten digits make at most 9999999999, which fits a long long, so std::stoll cannot throw.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return true;
}

}  // namespace

std::string readExchangeEvery(const std::string& text, long long& every) {
    long long count = 0;
    if (!parseCount(text, count) || count < 1 || count > MAX_EVERY)
        return "--every takes a whole number of steps from 1 on, not '" + printableText(text) + "'";
    every = count;
    return "";
}

std::string readAnswerTimeout(const std::string& text, double& timeout) {
    DecimalSeconds seconds;
    const std::string problem = readDecimalSeconds(text, seconds);
    if (!problem.empty()) return "--timeout: " + problem;
    const double value = seconds.value();
    // The negated comparison would also refuse a value that is not a number.
    if (!(value > 0.0) || value > MAX_TIMEOUT)
        return "--timeout takes seconds above 0 and up to a day, not '" + printableText(text) + "'";
    timeout = value;
    return "";
}
