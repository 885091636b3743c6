#include "world/step_draws.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double LN2 = 0.693147180559945309417;
constexpr double SQRT_HALF = 0.707106781186547524401;
constexpr double SMALLEST_NORMAL = 2.2250738585072014e-308;
constexpr double TWO_TO_54 = 18014398509481984.0;

std::uint64_t absorb(std::uint64_t key, std::uint64_t word) {
    return splitmixMix((key ^ word) + SPLITMIX_GOLDEN);
}

// 32 bits as a uniform in [-1, 1), in steps of 2^-31.
double signedUnit(std::uint32_t bits) {
    return double(std::int32_t(bits)) * (1.0 / 2147483648.0);
}

}  // namespace

double portableLog(double x) {
    // x = mantissa x 2^exponent exactly, from the bits (a subnormal scaled up first), with the
    // mantissa in [sqrt(1/2), sqrt(2)).
    int exponent = 0;
    if (x < SMALLEST_NORMAL) {
        x *= TWO_TO_54;
        exponent = -54;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    exponent += int(bits >> 52 & 0x7ff) - 1022;
    bits = (bits & 0x000fffffffffffffULL) | 0x3fe0000000000000ULL;
    double mantissa = 0.0;
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    if (mantissa < SQRT_HALF) {
        mantissa *= 2.0;
        --exponent;
    }
    // log(mantissa) = 2 atanh(f) = 2 (f + f^3/3 + f^5/5 + ...), |f| <= 0.1716: eight terms after
    // the first leave less than 1e-14 of it, summed in Estrin's order for a short chain.
    const double f = (mantissa - 1.0) / (mantissa + 1.0);
    const double z = f * f;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double low = (1.0 / 3 + z * (1.0 / 5)) + z2 * (1.0 / 7 + z * (1.0 / 9));
    const double high = (1.0 / 11 + z * (1.0 / 13)) + z2 * (1.0 / 15 + z * (1.0 / 17));
    const double series = z * (low + z4 * high);
    return double(exponent) * LN2 + 2.0 * f * (1.0 + series);
}

StepDraws::StepDraws(std::uint64_t seed, std::uint64_t step, std::uint32_t robot)
    : key_(absorb(absorb(absorb(SPLITMIX_GOLDEN, seed), step), robot)) {}

std::uint64_t StepDraws::bits(DrawPurpose purpose, std::uint32_t index,
                              std::uint32_t attempt) const {
    return absorb(key_, std::uint64_t(purpose) << 56 ^ std::uint64_t(attempt) << 32 ^ index);
}

void StepDraws::uniforms(DrawPurpose purpose, std::uint32_t index, double& first,
                         double& second) const {
    const std::uint64_t word = bits(purpose, index);
    first = signedUnit(std::uint32_t(word >> 32));
    second = signedUnit(std::uint32_t(word));
}

void StepDraws::gaussians(DrawPurpose purpose, std::uint32_t index, double& first,
                          double& second) const {
    for (std::uint32_t attempt = 0;; ++attempt) {
        const std::uint64_t word = bits(purpose, index, attempt);
        const double u = signedUnit(std::uint32_t(word >> 32));
        const double v = signedUnit(std::uint32_t(word));
        const double s = u * u + v * v;
        if (s >= 1.0 || s == 0.0) continue;
        const double scale = std::sqrt(-2.0 * portableLog(s) / s);
        first = u * scale;
        second = v * scale;
        return;
    }
}
