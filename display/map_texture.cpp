#include "display/map_texture.h"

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

// From a mark of 16 on, the luminance is cut to 1 whatever the obstacle term: the byte is 255.
constexpr int SHADED_MARKS = 16;

// While the blink is on the byte depends on the mark and the pixel's blue byte only: a table of
// the exact formula, [mark][blue], small enough to stay in the first-level cache.
struct BlinkOnTable {
    std::uint8_t bytes[SHADED_MARKS][256];

    BlinkOnTable() {
        for (int mark = 0; mark < SHADED_MARKS; ++mark)
            for (int blue = 0; blue < 256; ++blue)
                bytes[mark][blue] = luminanceByte(blue * (1.0 / 255.0) * BLINK_ON, mark);
    }
};

const BlinkOnTable& blinkOnTable() {
    static const BlinkOnTable table;
    return table;
}

// With the blink off the byte is the integer part of 255 * mark / 16 = 16 * mark - mark / 16:
// 16 * mark - 1 for a mark from 1 to 15, 0 for no mark, and 255 from 16 on, which is
// 16 * 16 - 1 in byte arithmetic. Byte operations only, so the loop vectorises.
void shadeMarks(const std::uint8_t* __restrict marks, std::uint8_t* __restrict out,
                std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t mark = marks[i];
        const std::uint8_t capped = mark < SHADED_MARKS ? mark : std::uint8_t(SHADED_MARKS);
        out[i] = std::uint8_t((capped << 4) - (mark != 0 ? 1 : 0));
    }
}

}  // namespace

float blinkFactor(long long elapsedMs) {
    double phase = std::fmod(double(elapsedMs) * 0.001, BLINK_PERIOD);
    return phase > BLINK_HALF ? BLINK_ON : 0.0f;
}

void RobotWorld::fillTexture(long long elapsedMs) {
    const std::uint8_t* marks = known.cells.data();
    std::uint8_t* out = texture.data();
    if (!(blinkFactor(elapsedMs) > 0.0f)) {
        shadeMarks(marks, out, std::size_t(width) * height);
        return;
    }
    const BlinkOnTable& table = blinkOnTable();
    for (int y = 0; y < height; ++y) {
        // Texture row y (from the bottom) shows image row height - 1 - y (from the top).
        const unsigned char* blue = map.pixels + std::size_t(height - 1 - y) * width * 3 + 2;
        const std::size_t rowStart = std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const unsigned mark = marks[rowStart + x];
            out[rowStart + x] =
                mark >= SHADED_MARKS ? 255 : table.bytes[mark][blue[std::size_t(x) * 3]];
        }
    }
}
