#pragma once

// Random draws that are a pure function of where they are made: the run's seed, the step, the
// robot and an index within the step (a ray, a wheel), never of a sequence shared between them.
// So a run draws the same numbers whatever the number of threads, the order robots are stepped
// in, or where a replay or a copied world takes up the run. Every number is formed with integer
// arithmetic and IEEE operations that round exactly (+, -, *, /, sqrt), never a library's
// transcendental function, so the draws are the same bits on every machine.

#include <cstdint>

// splitmix64's finaliser: a bijection of 64 bits that spreads every input bit over the output.
inline std::uint64_t splitmixMix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// splitmix64's increment, the golden ratio's fraction of 2^64.
constexpr std::uint64_t SPLITMIX_GOLDEN = 0x9e3779b97f4a7c15ULL;

// What a draw is for: draws of different purposes at the same index are apart.
enum class DrawPurpose : std::uint32_t {
    RANGE_GAUSSIAN = 1,
    RANGE_UNIFORM = 2,
    ODOMETRY = 3,
    SLIP = 4,
};

// The natural logarithm of x in (0, 1], from x's exponent and an odd series of its mantissa in
// plain arithmetic: the same bits everywhere, within 1e-14 of the library's, relatively.
double portableLog(double x);

// The draws of one step of one robot.
class StepDraws {
  public:
    StepDraws(std::uint64_t seed, std::uint64_t step, std::uint32_t robot);

    // 64 random bits for (purpose, index, attempt).
    std::uint64_t bits(DrawPurpose purpose, std::uint32_t index, std::uint32_t attempt = 0) const;
    // Two independent uniforms in [-1, 1), in steps of 2^-31.
    void uniforms(DrawPurpose purpose, std::uint32_t index, double& first, double& second) const;
    // Two independent standard Gaussians (Marsaglia's polar method, whose rejected attempts draw
    // again at the next attempt number).
    void gaussians(DrawPurpose purpose, std::uint32_t index, double& first, double& second) const;

  private:
    std::uint64_t key_;
};
