/*
 * Hashes seed, step and robot into one key and derives pairs of uniforms or Gaussians from it; no
 * draw changes the key, so draws may be made in any order.
 */
#include "world/step_draws.h"

#include <cmath>

StepDraws::StepDraws(std::uint64_t seed, std::uint64_t step, std::uint32_t robot)
    : key_(splitmixAbsorb(splitmixAbsorb(splitmixAbsorb(SPLITMIX_GOLDEN, seed), step), robot)) {}

void StepDraws::uniforms(DrawPurpose purpose, std::uint32_t index, double& first,
                         double& second) const {
    const std::uint64_t word = bits(purpose, index);
    first = signedUnit(std::uint32_t(word >> 32));
    second = signedUnit(std::uint32_t(word));
}

void StepDraws::gaussians(DrawPurpose purpose, std::uint32_t index, double& first,
                          double& second) const {
    double u = 0.0, v = 0.0, s = 0.0;
    polarPoint(purpose, index, 0, u, v, s);
    // polarPoint returns only with 0 < s < 1, where the logarithm is negative and the root real.
    const double scale = polarScale(s);
    first = u * scale;
    second = v * scale;
}
