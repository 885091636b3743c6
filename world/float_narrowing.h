#pragma once

#include <cstdint>
#include <cstring>

// Narrowing a double to float takes a conversion. For positive doubles of one binade
// [2^e, 2^(e+1)), within the normal floats and short of the largest binade, one addition does it:
// with M = 1.5 * 2^(e+29), v + M lies in [2^(e+29), 2^(e+30)), whose doubles are the multiples of
// 2^(e-23), the spacing of the floats in v's binade. The addition rounds v to the nearest of them,
// ties to the even one (M is an even multiple of the spacing), as narrowing does, and the low 32
// bits of the sum count the float's steps of 2^(e-23) (M holds 2^51 of them above 2^(e+29), and a
// float of the binade or the next power of two up to which it rounds is at most 2^24 steps).
// Negative doubles narrow as their magnitudes do, with the sign.

// The sign and the biased exponent of a double.
inline unsigned signAndExponent(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return unsigned(bits >> 52);
}

// The M for the doubles from `start` to `end`, ends included, or 0 where no M serves them all.
inline double narrowingMagic(double start, double end) {
    constexpr unsigned SMALLEST_NORMAL_FLOAT = 1023 - 126;
    constexpr unsigned LARGEST_FLOAT_BINADE = 1023 + 127;
    const unsigned field = signAndExponent(start);
    const unsigned exponent = field & 0x7FF;
    if (field != signAndExponent(end) || exponent < SMALLEST_NORMAL_FLOAT ||
        exponent >= LARGEST_FLOAT_BINADE)
        return 0.0;
    const std::uint64_t bits = std::uint64_t(exponent + 29) << 52 | std::uint64_t(1) << 51;
    double magic;
    std::memcpy(&magic, &bits, sizeof magic);
    return magic;
}

// The steps of 2^(e-23) in `v` narrowed to float, for a positive `v` that `magic` serves.
inline std::uint32_t floatSteps(double v, double magic) {
    const double sum = v + magic;
    std::uint64_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    return std::uint32_t(bits);
}
