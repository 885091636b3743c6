#pragma once

#include <string>

// The values of the options both programs take alike, read by one set of rules. Each returns an
// empty string, or what is wrong, in the words a command-line message uses.

// --every: a whole number of steps from 1 on, in at most 10 plain digits ("10", not "1e1").
std::string readExchangeEvery(const std::string& text, long long& every);
// --timeout: seconds as drive files write them, above 0 and up to a day.
std::string readAnswerTimeout(const std::string& text, double& timeout);
