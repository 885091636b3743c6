#include "display/map_texture.h"

#include <cmath>
#include <cstdint>

#include "display/gl.h"
#include "world/marks.h"
#include "world/robot_world.h"

// The shading loops are as fast as memory lets them be; on x86-64 they get a version for
// 32-byte vectors too, chosen when the program starts on a processor that has them.
#if defined(__x86_64__) && defined(__GNUC__)
#define MAP_TEXTURE_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define MAP_TEXTURE_WIDE_VECTORS
#endif

namespace {

constexpr double BLINK_PERIOD = 2.5;
constexpr double BLINK_HALF = 1.25;
constexpr float BLINK_ON = 0.1f;

// With the blink off the byte is the mark's ground grey.
MAP_TEXTURE_WIDE_VECTORS
void shadeMarks(const std::uint8_t* __restrict marks, std::uint8_t* __restrict out,
                std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = groundGrey(marks[i]);
}

// With the blink on the byte is the integer part of 255 * min(1, blue / 255 * 0.1f + mark / 16),
// nearly (16 * blue + 2550 * mark) / 160: the float 0.1 lies just above a tenth, and over every
// blue byte and every mark below 16 the roundings of the formula give the same integer part as
// this integer division (which the tests check). Marks from 16 on give 255 either way.
MAP_TEXTURE_WIDE_VECTORS
void shadeMarksOverBlue(const std::uint8_t* __restrict marks, const std::uint8_t* __restrict blue,
                        std::uint8_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t mark = marks[i] < SHADED_MARKS ? marks[i] : SHADED_MARKS;
        // At most 16 * 255 + 2550 * 16 = 44880: the sum fits 16 bits.
        const std::uint16_t shade =
            std::uint16_t(16 * std::uint16_t(blue[i]) + 2550 * mark) / std::uint16_t(160);
        out[i] = shade > 255 ? std::uint8_t(255) : std::uint8_t(shade);
    }
}

}  // namespace

float blinkFactor(long long elapsedMs) {
    double phase = std::fmod(double(elapsedMs) * 0.001, BLINK_PERIOD);
    return phase > BLINK_HALF ? BLINK_ON : 0.0f;
}

void fillTexture(RobotWorld& world, long long elapsedMs) {
    const std::uint8_t* marks = world.known.cells.data();
    std::uint8_t* out = world.texture.data();
    const std::size_t count = world.texture.size();
    if (!(blinkFactor(elapsedMs) > 0.0f))
        shadeMarks(marks, out, count);
    else
        shadeMarksOverBlue(marks, world.blueBytes.data(), out, count);
}

void composeMapTexture(RobotWorld& world, long long elapsedMs) {
    fillTexture(world, elapsedMs);
    // Texture rows follow each other without gaps, whatever the map's width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, world.width, world.height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, world.texture.data());
}
