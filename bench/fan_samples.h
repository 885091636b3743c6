#pragma once

#include <algorithm>

#include "world/sensor_fan.h"

// How many samples a fan whose rays ended at `ranges` took.
inline long fanSamples(const double* ranges) {
    long samples = 0;
    for (int k = 0; k < FAN_RAY_COUNT; ++k)
        samples +=
            ranges[k] == RAY_BOUND
                ? RAY_SAMPLE_COUNT
                : std::lower_bound(RAY_DISTANCES.r, RAY_DISTANCES.r + RAY_SAMPLE_COUNT, ranges[k]) -
                      RAY_DISTANCES.r + 1;
    return samples;
}
