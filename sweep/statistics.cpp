#include "sweep/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

double quantile(std::vector<double> values, double p) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double position = p * double(values.size() - 1);
    const std::size_t below = std::size_t(position);
    const double above = position - double(below);
    // On a value, that value alone: 0 x an infinite neighbour would be NaN.
    if (above == 0) return values[below];
    return (1 - above) * values[below] + above * values[below + 1];
}

double median(std::vector<double> values) {
    return quantile(std::move(values), 0.5);
}

namespace {

// The most starts whose terms C(n, i) x (n - i), below 2^n x n, stay within 64 bits: up to here
// the sum is taken in whole numbers, exactly.
constexpr std::size_t MAX_EXACT_TRIALS = 56;

}  // namespace

double signTestP(std::size_t ahead, std::size_t behind) {
    const std::size_t n = ahead + behind;
    const std::size_t fewer = std::min(ahead, behind);
    if (2 * fewer == n) return 1;  // an even split, or nothing to split
    if (n <= MAX_EXACT_TRIALS) {
        // In whole numbers, C(n, i) growing term by term, rounded once at the end.
        std::uint64_t sum = 0;
        std::uint64_t term = 1;
        for (std::size_t i = 0; i <= fewer; ++i) {
            sum += term;
            term = term * (n - i) / (i + 1);
        }
        return std::min(1.0, std::ldexp(double(sum), 1 - int(n)));
    }
    // The terms C(n, i) of i = 0 .. fewer grow with i (fewer < n / 2): each is the last times
    // a ratio, summed from the last down, and the last one's logarithm taken term by term.
    double logLast = 0;
    for (std::size_t i = 1; i <= fewer; ++i)
        logLast += std::log(double(n - i + 1)) - std::log(double(i));
    double sum = 0;
    double term = 1;
    for (std::size_t i = fewer + 1; i-- > 0;) {
        sum += term;
        term *= double(i) / double(n - i + 1);
        if (term < sum * 1e-18) break;
    }
    const double p = 2 * std::exp(logLast - double(n) * std::log(2.0)) * sum;
    return std::min(1.0, p);
}
