// The fast path of a step's Gaussian pairs, held to gaussians() at every index by the tests. One
// pair at a time, each pair's logarithm, divisions and square root wait on one another, and the
// branch on whether a point is taken, which goes either way at random, throws away what the
// processor had begun of the next pairs. Here every pair's first attempt is made in a loop
// without that branch, the few points not taken (a fifth) are drawn again after it, and then the
// scales are made in a loop without branches, where one pair's chain overlaps the next's.
#include <cassert>

#include "world/step_draws.h"

// Where the processor has them, four pairs at a time in 32-byte vectors (the same operations on
// each lane, so the same bits), else two in the 16-byte vectors every x86-64 has.
#if defined(__x86_64__) && defined(__GNUC__)
#define WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDEST_VECTORS
#endif

WIDEST_VECTORS void StepDraws::gaussianPairs(DrawPurpose purpose, std::uint32_t first,
                                             std::uint32_t stride, int count, double* a,
                                             double* b) const {
    assert(count <= MAX_GAUSSIAN_PAIRS);
    double s[MAX_GAUSSIAN_PAIRS];
    int again[MAX_GAUSSIAN_PAIRS];
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        again[refused] = i;
        refused += !polarAttempt(purpose, first + stride * std::uint32_t(i), 0, a[i], b[i], s[i]);
    }
    for (int k = 0; k < refused; ++k) {
        const int i = again[k];
        polarPoint(purpose, first + stride * std::uint32_t(i), 1, a[i], b[i], s[i]);
    }
    for (int i = 0; i < count; ++i) {
        const double scale = polarScale(s[i]);
        a[i] *= scale;
        b[i] *= scale;
    }
}
