#pragma once

#include <string>

// The shortest decimal that reads back to the same number, for texts a reader parses again
// (--start's words, summaries) and for messages.

// Without an exponent ("0.000001", "250"): what --start and the summaries' decimals read.
std::string shortestFixed(double value);
std::string shortestFixed(float value);
// With an exponent where that is shorter ("1e-07", "250", "0.65").
std::string shortestNumber(double value);
