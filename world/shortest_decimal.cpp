#include "world/shortest_decimal.h"

#include <charconv>

namespace {

template <typename Number>
std::string shortest(Number value, std::chars_format form) {
    // Room for a double's largest fixed text: 309 digits before the point and 17 after it.
    char text[400];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, form);
    return std::string(text, end.ptr);
}

}  // namespace

std::string shortestFixed(double value) {
    return shortest(value, std::chars_format::fixed);
}

std::string shortestFixed(float value) {
    return shortest(value, std::chars_format::fixed);
}

std::string shortestNumber(double value) {
    return shortest(value, std::chars_format::general);
}
