#pragma once

#include <cstdint>
#include <cstring>

// Narrowing a double to float and widening it again takes two conversions. For doubles of one
// binade [2^e, 2^(e+1)) and one sign, within the normal floats and short of the largest binade, two
// additions do the same: with M = 1.5 * 2^(e+29), v + M lies in [2^(e+29), 2^(e+30)), whose doubles
// are the multiples of 2^(e-23), the spacing of the floats in v's binade. The addition rounds v to
// the nearest of them, ties to the even one (M is an even multiple of the spacing), as narrowing
// does, and subtracting M again is exact.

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

// `v` narrowed to float and widened again, for a `v` that `magic` serves.
inline double narrowByAddition(double v, double magic) {
    return (v + magic) - magic;
}
