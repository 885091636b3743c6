#include "display/map_texture.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "world/robot_world.h"

namespace {

constexpr double BLINK_PERIOD = 2.5;
constexpr double BLINK_HALF = 1.25;
constexpr float BLINK_ON = 0.1f;
constexpr double MARK_SHADE = 0.0625;

// The texture byte for a mark over an obstacle term: the integer part of
// 255 * min(1, obstacle term + mark / 16).
std::uint8_t luminanceByte(double obstacleTerm, int mark) {
    double luminance = obstacleTerm + mark * MARK_SHADE;
    if (luminance > 1.0) luminance = 1.0;
    return static_cast<std::uint8_t>(luminance * 255.0);
}

// Every byte the composition can produce depends only on the mark and, while the blink is on,
// on the pixel's blue byte, so both cases are tables built once with the exact formula.
struct LuminanceTables {
    std::array<std::uint8_t, 256> blinkOff{};
    std::array<std::array<std::uint8_t, 256>, 256> blinkOn{};  // [blue][mark]

    LuminanceTables() {
        for (int mark = 0; mark < 256; ++mark) {
            blinkOff[mark] = luminanceByte(0.0, mark);
            for (int blue = 0; blue < 256; ++blue)
                blinkOn[blue][mark] = luminanceByte(blue * (1.0 / 255.0) * BLINK_ON, mark);
        }
    }
};

const LuminanceTables& luminanceTables() {
    static const LuminanceTables tables;
    return tables;
}

}  // namespace

float blinkFactor(long long elapsedMs) {
    double phase = std::fmod(double(elapsedMs) * 0.001, BLINK_PERIOD);
    return phase > BLINK_HALF ? BLINK_ON : 0.0f;
}

void RobotWorld::fillTexture(long long elapsedMs) {
    const LuminanceTables& tables = luminanceTables();
    const std::uint8_t* marks = known.cells.data();
    std::uint8_t* out = texture.data();
    const std::size_t count = std::size_t(width) * height;
    if (!(blinkFactor(elapsedMs) > 0.0f)) {
        for (std::size_t i = 0; i < count; ++i) out[i] = tables.blinkOff[marks[i]];
        return;
    }
    for (int y = 0; y < height; ++y) {
        // Texture row y (from the bottom) shows image row height - 1 - y (from the top).
        const unsigned char* blue = map.pixels + std::size_t(height - 1 - y) * width * 3 + 2;
        const std::size_t rowStart = std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            out[rowStart + x] = tables.blinkOn[blue[std::size_t(x) * 3]][marks[rowStart + x]];
    }
}
