/*
 * Multiplies a subnormal by 2^54, exactly, and normalLog takes 54 ln 2 off.
 */
#include "world/portable_log.h"

double portableLog(double x) {
    constexpr double SMALLEST_NORMAL = 2.2250738585072014e-308;
    constexpr double TWO_TO_54 = 18014398509481984.0;
    return x < SMALLEST_NORMAL ? normalLog(x * TWO_TO_54, -54) : normalLog(x, 0);
}
