/*
 * Checks how fillTexture turns a map's blue channel, the marks in world.known and a time in
 * milliseconds into the one-byte-per-cell world.texture. Small maps with hand-worked bytes pin the
 * blink timing, the brightness cut and the row order. Larger ones are compared byte for byte with
 * referenceTexture, a plain second computation of the same formula. Each test builds a world,
 * writes its marks, calls fillTexture with a time and then reads the texture, so marks changed
 * later show only after another call.
 */
#include "display/map_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/map_painter.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

// The blink repeats every 2500 ms and is on when the time into the cycle is above 1250, so 0 falls
// in the dark part and 2000 in the lit part.
constexpr int BLINK_OFF_MS = 0;
constexpr int BLINK_ON_MS = 2000;

// A map with the blue byte of each pixel chosen by `blue(x, imageRow)`, image rows from the top.
// Red and green carry unrelated values: only blue may reach the texture.
MapPainter textureMap(int width, int height, const std::function<int(int, int)>& blue) {
    // The ground blue of 0 is only a start, as the last pass below overwrites every blue byte. Red
    // passes 255 from column 56 on and wraps, which does no harm because its value must not
    // matter.
    MapPainter map(width, height, 0);
    map.each(MapPainter::RED, [](int x, int) { return 200 + x; })
        .each(MapPainter::GREEN, [](int, int row) { return 77 * row; })
        .each(MapPainter::BLUE, blue);
    return map;
}

// For tests that need only the world. Tests that also compare with referenceTexture keep the
// painter itself, since they need its RGB bytes.
RobotWorld makeWorld(int width, int height, const std::function<int(int, int)>& blue) {
    return textureMap(width, height, blue).build();
}

// The composition written out plainly: 255 * min(1, blue / 255 * blink + mark / 16), truncated,
// with the texture's row y showing image row height - 1 - y.
std::vector<std::uint8_t> referenceTexture(const std::vector<unsigned char>& rgb, int width,
                                           int height, const std::vector<std::uint8_t>& marks,
                                           bool blinkOn) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height);
    // Widened from the float 0.1f, the value blinkFactor is expected to return when on, rather
    // than the double 0.1, which differs slightly and could change a result lying next to a whole
    // number.
    const double blink = blinkOn ? double(0.1f) : 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only the image row is flipped: with height 3, y = 0 reads image row 2. Marks are
            // already bottom row first, so they share the texture's index.
            const int imageRow = height - 1 - y;
            const int blue = rgb[(std::size_t(imageRow) * width + x) * 3 + 2];
            const std::size_t index = std::size_t(y) * width + x;
            // The cut to 1.0 has to come before the conversion to a byte, or a sum above 1 would
            // wrap to a dark value.
            const double luminance =
                std::min(1.0, blue * (1.0 / 255.0) * blink + marks[index] * 0.0625);
            bytes[index] = static_cast<std::uint8_t>(static_cast<int>(255.0 * luminance));
        }
    return bytes;
}

// A two-pixel map, blue 0 then blue 255, both cells holding the same mark.
struct MapTextureTwoPixels : ::testing::Test {
    RobotWorld world = makeWorld(2, 1, [](int x, int) { return x == 0 ? 0 : 255; });

    // The mark is narrowed to a byte, so it must lie in 0 to 255. Nothing is redrawn until
    // fillTexture is called.
    void markBoth(int mark) {
        world.known.cells[0] = static_cast<std::uint8_t>(mark);
        world.known.cells[1] = static_cast<std::uint8_t>(mark);
    }
};

TEST_F(MapTextureTwoPixels, BytesForEachMark) {
    struct Row {
        int mark;
        int blinkOff;
        int onClear;
        int onBlue;
    };
    // Worked for MARK_FREE: 31 is 255 * 2 / 16 = 31.875 truncated, and full blue adds 255 * 0.1 =
    // 25.5, giving 57.375 and so 57. Truncating the two parts separately would give 56, so the sum
    // must be formed first.
    const Row rows[] = {
        {MARK_UNKNOWN, 0, 0, 25},
        {MARK_FREE, 31, 31, 57},
        {MARK_ROBOT, 47, 47, 73},
        {MARK_OBSTACLE, 127, 127, 153},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "mark " << row.mark);
        markBoth(row.mark);
        fillTexture(world, BLINK_OFF_MS);
        EXPECT_EQ(world.texture[0], row.blinkOff);
        EXPECT_EQ(world.texture[1], row.blinkOff);
        fillTexture(world, BLINK_ON_MS);
        EXPECT_EQ(world.texture[0], row.onClear);
        EXPECT_EQ(world.texture[1], row.onBlue);
    }
}

// Mark 14 stays below the cut even on blue, 0.875 + 0.1 = 0.975 giving 248. Mark 15 crosses it
// only when the blink adds its share, 0.9375 + 0.1, and shows 255.
TEST_F(MapTextureTwoPixels, LuminanceIsCutAtFullBrightness) {
    struct Row {
        int mark;
        int blinkOff;
        int onBlue;
    };
    // Marks above MARK_OBSTACLE are never stored, but no mark may wrap: 16 and above show as 255.
    const Row rows[] = {{14, 223, 248}, {15, 239, 255}, {16, 255, 255}, {255, 255, 255}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "mark " << row.mark);
        markBoth(row.mark);
        fillTexture(world, BLINK_OFF_MS);
        EXPECT_EQ(world.texture[1], row.blinkOff);
        fillTexture(world, BLINK_ON_MS);
        EXPECT_EQ(world.texture[1], row.onBlue);
    }
}

// No mark is written, so the byte comes from the blue alone: 128 * 0.1 = 12.8, truncated to 12.
// This relies on a new world's cells starting with a mark of 0.
TEST(MapTexture, JustBlockedUnseenPixelWhileTheBlinkIsOn) {
    RobotWorld world = makeWorld(1, 1, [](int, int) { return 128; });
    fillTexture(world, BLINK_ON_MS);
    EXPECT_EQ(world.texture[0], 12);
    fillTexture(world, BLINK_OFF_MS);
    EXPECT_EQ(world.texture[0], 0);
}

TEST(BlinkFactor, HalvesOfTheCycle) {
    struct Edge {
        int ms;
        bool on;
    };
    // The times sit on both sides of each switch: 1250 is still off, 1251 on, 2499 on and 2500 off
    // again. Large times must reduce the same way: 2501250 leaves 1250 after 1000 cycles, and
    // 2147483647, the largest 32-bit int, leaves 1147, so it is off.
    const Edge edges[] = {{0, false},      {1, false},         {1250, false}, {1251, true},
                          {2499, true},    {2500, false},      {3750, false}, {3751, true},
                          {4999, true},    {5000, false},      {6251, true},  {2501250, false},
                          {2501251, true}, {2147483647, false}};
    RobotWorld world = makeWorld(1, 1, [](int, int) { return 255; });
    for (const Edge& edge : edges) {
        SCOPED_TRACE(::testing::Message() << edge.ms << " ms");
        // Exact float equality is intended: the factor is one of two constants, not a computed
        // ramp.
        EXPECT_EQ(blinkFactor(edge.ms), edge.on ? 0.1f : 0.0f);
        fillTexture(world, edge.ms);
        EXPECT_EQ(world.texture[0], edge.on ? 25 : 0);
    }
}

TEST(MapTexture, FirstTextureRowIsTheImageBottomRow) {
    // 5 by 3, a blue pixel only at the image's top-left and one at its bottom-right.
    const int width = 5, height = 3;
    // The lambda can use width and height without capturing them because they are const ints with
    // constant initialisers.
    RobotWorld world = makeWorld(width, height, [](int x, int row) {
        return (x == 0 && row == 0) || (x == width - 1 && row == height - 1) ? 255 : 0;
    });
    // Marks are already bottom row first: cell (1, 0) is in the image's bottom row.
    world.known.at(1, 0) = MARK_OBSTACLE;
    // Cell (3, 2) is in the image's top row and lands at texture index 2 * 5 + 3 = 13. Marks and
    // blue pixels sit in different columns, so flipping either one alone would show.
    world.known.at(3, 2) = MARK_FREE;

    fillTexture(world, BLINK_ON_MS);
    const std::vector<std::uint8_t> expected = {
        0,  127, 0, 0,  25,  // texture row 0: image bottom row
        0,  0,   0, 0,  0,   //
        25, 0,   0, 31, 0,   // texture row 2: image top row
    };
    EXPECT_EQ(world.texture, expected);

    fillTexture(world, BLINK_OFF_MS);
    const std::vector<std::uint8_t> marksOnly = {
        0, 127, 0, 0,  0,  //
        0, 0,   0, 0,  0,  //
        0, 0,   0, 31, 0,
    };
    EXPECT_EQ(world.texture, marksOnly);
}

TEST(MapTexture, EveryBlueWithEveryMarkMatchesTheFormula) {
    // Column x has blue x; cell row y holds mark y; so every pair occurs once.
    const int edge = 256;
    // The painter must outlive the loops below, because rgb is a reference into its buffer.
    const MapPainter map = textureMap(edge, edge, [](int x, int) { return x; });
    const std::vector<unsigned char>& rgb = map.rgb();
    RobotWorld world = map.build();
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) world.known.at(x, y) = static_cast<std::uint8_t>(y);

    for (bool blinkOn : {true, false}) {
        SCOPED_TRACE(blinkOn ? "blink on" : "blink off");
        // Overwrites the previous pass's result, so bytes that fillTexture failed to write would
        // not pass as left-over correct ones.
        std::fill(world.texture.begin(), world.texture.end(), std::uint8_t(0xA5));
        fillTexture(world, blinkOn ? BLINK_ON_MS : BLINK_OFF_MS);
        const std::vector<std::uint8_t> expected =
            referenceTexture(rgb, edge, edge, world.known.cells, blinkOn);
        // Must stop the test on a mismatch, as the loop below indexes both vectors by the expected
        // size.
        ASSERT_EQ(world.texture.size(), expected.size());
        // Stops at the first wrong byte and names its pair: index 515 is blue 515 % 256 = 3 with
        // mark 515 / 256 = 2.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(world.texture[i], expected[i])
                << "blue " << i % edge << ", mark " << i / edge;
    }
}

// Covers widths that are not multiples of two, down to a single pixel, where code working on
// several pixels at a time would have a remainder to handle.
TEST(MapTexture, OddWidthMapsMatchTheFormula) {
    struct Size {
        int width;
        int height;
    };
    for (const Size& size : {Size{13, 7}, Size{1, 1}, Size{3, 5}, Size{61, 2}}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        // Blue depends on both column and row, so a swapped row or a shifted column changes the
        // bytes: x = 6, row = 1 gives 323 % 256 = 67.
        const MapPainter map = textureMap(
            size.width, size.height, [](int x, int row) { return (x * 37 + row * 101) % 256; });
        const std::vector<unsigned char>& rgb = map.rgb();
        RobotWorld world = map.build();
        ASSERT_EQ(world.texture.size(), std::size_t(size.width) * size.height);
        const std::uint8_t marks[] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE};
        // Mixes the four marks without a short repeat; the first six cells take entries 0, 3, 2,
        // 2, 1, 0.
        for (std::size_t i = 0; i < world.known.cells.size(); ++i)
            world.known.cells[i] = marks[(i * 7 + i / 3) % 4];

        // Besides the middle of each phase, 1251 and 1250 are the first lit and last dark
        // millisecond. The reference takes its phase from blinkFactor, whose own timing is checked
        // in HalvesOfTheCycle.
        for (int ms : {BLINK_ON_MS, BLINK_OFF_MS, 1251, 1250}) {
            SCOPED_TRACE(::testing::Message() << ms << " ms");
            std::fill(world.texture.begin(), world.texture.end(), std::uint8_t(0xA5));
            fillTexture(world, ms);
            EXPECT_EQ(world.texture, referenceTexture(rgb, size.width, size.height,
                                                      world.known.cells, blinkFactor(ms) > 0.0f));
        }
    }
}

}  // namespace
