/*
 * Plain arithmetic on the arguments, with no state kept between calls.
 */
#include "app/frame_rules.h"

namespace {

// Seconds between frame-rate reports, at least.
constexpr double REPORT_INTERVAL = 0.1;

}  // namespace

double aspectRatio(int width, int height) {
    // A 1000 by 0 window gives 1000 / 1, not a division by zero.
    const int w = width < 1 ? 1 : width;
    const int h = height < 1 ? 1 : height;
    return float(w) / double(h);
}

bool reportDue(double lastReportTime, double frameStart) {
    return lastReportTime + REPORT_INTERVAL < frameStart;
}
