#pragma once

#include <string>

// Seconds as the runner reads them, in drive files and on the command line alike: digits, and
// optionally a point and more digits ("12", "0.035"; not "1e1", "0x10", "-1" or ".5"), worked
// out exactly from the digits, so that a time falls in the step its text says.
struct DecimalSeconds {
    long long whole = 0;   // at most MAX_WHOLE_DIGITS digits
    std::string fraction;  // the digits after the point, without trailing zeros

    // Times compare exactly: whole seconds first, then the decimals as text.
    bool before(const DecimalSeconds& other) const {
        return whole != other.whole ? whole < other.whole : fraction < other.fraction;
    }
    // The first step of 0.01 s that begins at or after this time: ceil(time x 100).
    long long firstStepFrom() const;
    // The number of steps of 0.01 s nearest to this time, halves up: round(time x 100).
    long long nearestSteps() const;
    // The time as a double, for what is not counted in steps (a timeout).
    double value() const;
};

// Times up to a thousand million seconds (over 31 years of simulated time).
constexpr std::size_t MAX_WHOLE_DIGITS = 9;

// Reads `text`. Returns an empty string, or what is wrong with it ("bad time '1e1' (seconds, as
// in 12 or 0.35)", "time '...' is too large").
std::string readDecimalSeconds(const std::string& text, DecimalSeconds& seconds);

// The steps a run of `text` seconds takes, as --seconds counts them: round(S / 0.01), halves up,
// worked out from the digits. Returns an empty string, or what is wrong, as readDecimalSeconds.
std::string readRunSteps(const std::string& text, long long& steps);

// A run's length given as a number rather than as text: the shortest decimal that reads back to
// `seconds` ("0.145" for the double nearest 0.145), which readRunSteps takes as --seconds would.
std::string secondsText(double seconds);
