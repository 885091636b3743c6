#pragma once

// The natural logarithm in plain arithmetic: the same bits on every machine, within 1e-14 of the
// library's, relatively.

#include <cstdint>
#include <cstring>

// ln(x) + extra x ln 2 for a normal x > 0: from x's exponent and an odd series of its mantissa,
// without a branch, so that a loop of them runs their chains side by side.
inline double normalLog(double x, int extra) {
    constexpr double LN2 = 0.693147180559945309417;
    constexpr double SQRT_HALF = 0.707106781186547524401;
    // x = mantissa x 2^exponent exactly, from the bits, with the mantissa in [sqrt(1/2), sqrt(2)).
    // The exponent's field e comes out as a double, 2^52 + e less 2^52, so that every step has a
    // vector instruction.
    constexpr double TWO_TO_52 = 4503599627370496.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t field = (bits >> 52 & 0x7ff) | 0x4330000000000000ULL;
    double exponent = 0.0;
    std::memcpy(&exponent, &field, sizeof exponent);
    exponent = (exponent - TWO_TO_52) + double(extra - 1022);
    bits = (bits & 0x000fffffffffffffULL) | 0x3fe0000000000000ULL;
    double mantissa = 0.0;
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    const bool low = mantissa < SQRT_HALF;
    mantissa *= low ? 2.0 : 1.0;
    exponent -= low ? 1.0 : 0.0;
    // log(mantissa) = 2 atanh(f) = 2 (f + f^3/3 + f^5/5 + ...), |f| <= 0.1716: eight terms after
    // the first leave less than 1e-14 of it, summed in Estrin's order for a short chain.
    const double f = (mantissa - 1.0) / (mantissa + 1.0);
    const double z = f * f;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double low4 = (1.0 / 3 + z * (1.0 / 5)) + z2 * (1.0 / 7 + z * (1.0 / 9));
    const double high4 = (1.0 / 11 + z * (1.0 / 13)) + z2 * (1.0 / 15 + z * (1.0 / 17));
    const double series = z * (low4 + z4 * high4);
    return exponent * LN2 + 2.0 * f * (1.0 + series);
}

// The natural logarithm of x in (0, 1]; a subnormal x is scaled up first.
double portableLog(double x);
