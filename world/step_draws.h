#pragma once

// Random draws that are a pure function of where they are made: the run's seed, the step, the
// robot and an index within the step (a ray, a wheel), never of a sequence shared between them.
// So a run draws the same numbers whatever the number of threads, the order robots are stepped
// in, or where a replay or a copied world takes up the run. Every number is formed with integer
// arithmetic and IEEE operations that round exactly (+, -, *, /, sqrt), never a library's
// transcendental function, so the draws are the same bits on every machine.

#include <cmath>
#include <cstdint>

#include "world/portable_log.h"

// splitmix64's finaliser: a bijection of 64 bits that spreads every input bit over the output.
inline std::uint64_t splitmixMix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// splitmix64's increment, the golden ratio's fraction of 2^64.
constexpr std::uint64_t SPLITMIX_GOLDEN = 0x9e3779b97f4a7c15ULL;

// `word` taken into `key`: a new key, every bit of both spread over it.
inline std::uint64_t splitmixAbsorb(std::uint64_t key, std::uint64_t word) {
    return splitmixMix((key ^ word) + SPLITMIX_GOLDEN);
}

// What a draw is for: draws of different purposes at the same index are apart.
enum class DrawPurpose : std::uint32_t {
    RANGE_GAUSSIAN = 1,
    RANGE_UNIFORM = 2,
    ODOMETRY = 3,
    SLIP = 4,
};

// 32 bits as a uniform in [-1, 1), in steps of 2^-31.
inline double signedUnit(std::uint32_t bits) {
    return double(std::int32_t(bits)) * (1.0 / 2147483648.0);
}

// What turns a point of squared length s in (0, 1) into two standard Gaussians (Marsaglia's polar
// method): s is at least 2^-62, a normal number.
inline double polarScale(double s) {
    return std::sqrt(-2.0 * normalLog(s, 0) / s);
}

// The draws of one step of one robot.
class StepDraws {
  public:
    StepDraws(std::uint64_t seed, std::uint64_t step, std::uint32_t robot);

    // 64 random bits for (purpose, index, attempt).
    std::uint64_t bits(DrawPurpose purpose, std::uint32_t index, std::uint32_t attempt = 0) const {
        return splitmixAbsorb(key_,
                              std::uint64_t(purpose) << 56 ^ std::uint64_t(attempt) << 32 ^ index);
    }
    // Two independent uniforms in [-1, 1), in steps of 2^-31.
    void uniforms(DrawPurpose purpose, std::uint32_t index, double& first, double& second) const;
    // Two independent standard Gaussians (Marsaglia's polar method, whose rejected attempts draw
    // again at the next attempt number).
    void gaussians(DrawPurpose purpose, std::uint32_t index, double& first, double& second) const;
    // The Gaussian pairs of `count` indices (at most MAX_GAUSSIAN_PAIRS) from `first` on, `stride`
    // apart, into a[i] and b[i]: gaussians() at each, to the bit, in two loops, the points first
    // and then their scales in a loop without branches, whose divisions and square roots overlap
    // (step_draws_batch.cpp).
    void gaussianPairs(DrawPurpose purpose, std::uint32_t first, std::uint32_t stride, int count,
                       double* a, double* b) const;
    static constexpr int MAX_GAUSSIAN_PAIRS = 128;

  private:
    // The polar method's point of an attempt: its two uniforms (u, v) and s = u^2 + v^2. Returns
    // whether it is taken: inside the unit circle but not at its centre.
    bool polarAttempt(DrawPurpose purpose, std::uint32_t index, std::uint32_t attempt, double& u,
                      double& v, double& s) const {
        const std::uint64_t word = bits(purpose, index, attempt);
        u = signedUnit(std::uint32_t(word >> 32));
        v = signedUnit(std::uint32_t(word));
        s = u * u + v * v;
        return s < 1.0 && s != 0.0;
    }
    // The point of the first attempt from `attempt` on that is taken.
    void polarPoint(DrawPurpose purpose, std::uint32_t index, std::uint32_t attempt, double& u,
                    double& v, double& s) const {
        while (!polarAttempt(purpose, index, attempt, u, v, s)) ++attempt;
    }

    std::uint64_t key_;
};
