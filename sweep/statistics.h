#pragma once

#include <cstddef>
#include <vector>

// The order statistics of the sweep's tables and the test of its paired comparisons.

// The `p` quantile (0 to 1) of `values` (sorted here), interpolated linearly between the two
// values either side of position p x (n - 1) of the sorted ones: the median at 0.5 (the middle
// one, or the mean of the middle two), the quartiles at 0.25 and 0.75. An infinite value (a
// share never reached) takes the quantiles it reaches with it. NaN when there are none.
double quantile(std::vector<double> values, double p);
double median(std::vector<double> values);

// The two-sided sign test's p-value of paired starts on which one method was ahead of the other
// `ahead` times and behind `behind` times (ties left out): the chance, were either as likely to
// be ahead, of a split at least as uneven, 2 x P(X <= min) for X ~ Binomial(ahead + behind,
// 1/2), at most 1. Exact up to rounding, in log space, for any count: 1 when nothing differed.
double signTestP(std::size_t ahead, std::size_t behind);
