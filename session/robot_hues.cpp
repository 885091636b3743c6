/*
 * Steps round the colour wheel by 137.508 degrees a robot, keeps out of the band around red, and
 * turns the hue into RGB by the sextants of HSV.
 */
#include "session/robot_hues.h"

#include <cmath>

Rgb robotHue(int k, double value) {
    double hue = std::fmod(220.0 + 137.508 * k, 360.0);
    // For k = 1 the hue is 357.508, which moves on to 57.508. Adding 60 carries the whole band
    // past its upper edge.
    if (hue < 30.0 || hue > 330.0) hue = std::fmod(hue + 60.0, 360.0);
    const double saturation = 0.85;
    const double h = hue / 60.0;
    const double chroma = value * saturation;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0.0, g = 0.0, b = 0.0;
    switch (int(h)) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    const double m = value - chroma;
    const auto byte = [m](double c) { return std::uint8_t(std::lround((c + m) * 255.0)); };
    return {byte(r), byte(g), byte(b)};
}
