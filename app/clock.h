#pragma once

#include <cstdint>

// The one clock of the frame loop and the texture blink: GLUT's elapsed milliseconds since its
// initialisation, unwrapped past 2^31 ms.

constexpr double SECONDS_PER_MILLISECOND = 0.001;

// Seconds on GLUT's elapsed-time clock for its millisecond count.
inline double clockSeconds(long long elapsedMs) {
    return double(elapsedMs) * SECONDS_PER_MILLISECOND;
}

// GLUT reports its elapsed milliseconds as an int, which wraps after 2^31 ms (about 24.8 days).
// The difference between two readings is still right modulo 2^32, so readings taken more often
// than once a wrap are added up into a count that keeps growing.
struct MillisecondClock {
    std::uint32_t lastReading = 0;
    long long milliseconds = 0;

    long long update(int reading) {
        milliseconds += std::uint32_t(std::uint32_t(reading) - lastReading);
        lastReading = std::uint32_t(reading);
        return milliseconds;
    }
};

extern MillisecondClock elapsedClock;

// Reads GLUT's clock into elapsedClock and returns its count.
long long elapsedMilliseconds();
