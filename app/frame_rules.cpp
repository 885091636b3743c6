#include "app/frame_rules.h"

double aspectRatio(int width, int height) {
    const int w = width < 1 ? 1 : width;
    const int h = height < 1 ? 1 : height;
    return float(w) / double(h);
}

bool reportDue(double lastReportTime, double frameStart) {
    return lastReportTime + 0.1 < frameStart;
}
