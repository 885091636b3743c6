#include "world/step_draws.h"

#include <cmath>

namespace {

constexpr double LN2 = 0.693147180559945309417;
constexpr double SQRT_HALF = 0.707106781186547524401;
// 1 / (2k + 1) for k = 1 ... 11, the coefficients of 2 atanh(f) = 2 (f + f^3/3 + f^5/5 + ...):
// for |f| <= 0.1716 the next term is below 2^-56 of the sum.
constexpr int SERIES_TERMS = 11;
struct SeriesCoefficients {
    double c[SERIES_TERMS + 1];
    constexpr SeriesCoefficients() : c{} {
        for (int k = 1; k <= SERIES_TERMS; ++k) c[k] = 1.0 / (2 * k + 1);
    }
};
constexpr SeriesCoefficients SERIES;

std::uint64_t absorb(std::uint64_t key, std::uint64_t word) {
    return splitmixMix((key ^ word) + SPLITMIX_GOLDEN);
}

// 32 bits as a uniform in [-1, 1), in steps of 2^-31.
double signedUnit(std::uint32_t bits) {
    return double(std::int32_t(bits)) * (1.0 / 2147483648.0);
}

}  // namespace

double portableLog(double x) {
    int exponent = 0;
    // frexp only splits the bits: x = mantissa x 2^exponent exactly, mantissa in [0.5, 1).
    double mantissa = std::frexp(x, &exponent);
    if (mantissa < SQRT_HALF) {
        mantissa *= 2.0;
        --exponent;
    }
    const double f = (mantissa - 1.0) / (mantissa + 1.0);
    const double f2 = f * f;
    double series = 0.0;
    for (int k = SERIES_TERMS; k >= 1; --k) series = (series + SERIES.c[k]) * f2;
    return double(exponent) * LN2 + 2.0 * f * (1.0 + series);
}

StepDraws::StepDraws(std::uint64_t seed, std::uint64_t step, std::uint32_t robot)
    : key_(absorb(absorb(absorb(SPLITMIX_GOLDEN, seed), step), robot)) {}

std::uint64_t StepDraws::bits(DrawPurpose purpose, std::uint32_t index,
                              std::uint32_t attempt) const {
    return absorb(key_, std::uint64_t(purpose) << 56 ^ std::uint64_t(attempt) << 32 ^ index);
}

double StepDraws::uniform(DrawPurpose purpose, std::uint32_t index) const {
    return double(std::int64_t(bits(purpose, index)) >> 11) * (1.0 / 4503599627370496.0);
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
