// Fuzzes the path a map file takes through the simulator: decoding (every format alike, through
// decodeMap), building the world around the decoded picture, its map
// picture, a burst of simulation steps and the texture composition with the blink off and on.
// Each stage's promises are checked on the way; a broken one aborts, which the fuzzer keeps as a
// crash.
//
// The whole input is the map file, so every input, and every reproducer the fuzzer writes, can be
// given to the program itself as sensors.jpg. Its last byte also drives the robot (decoders
// ignore what follows the image):
//   bits 0-3  the drive keys' bits: hold "u", "j", "o", "l"
//   bits 4-6  the number of steps, 1 to 8
//   bit 7     release the keys for the second half of the steps

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "display/map_texture.h"
#include "image/map_decoder.h"
#include "world/drive_keys.h"
#include "world/marks.h"
#include "world/robot_world.h"
#include "world/sensor_image.h"

namespace {

constexpr int PICTURE_EDGE = 60;
// GLUT milliseconds in the first, dark half of the blink cycle and in its bright half.
constexpr int BLINK_OFF_MS = 1000;
constexpr int BLINK_ON_MS = 2000;
// The blink's brightness while on: the 32-bit float nearest to 0.1.
constexpr float BLINK_ON = 0.1f;
// Marks and texture bytes are compared cell by cell only on maps of at most this many cells;
// larger maps still go through every stage.
constexpr std::size_t CHECKED_CELLS = std::size_t(1) << 18;

[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "map_fuzz.cpp:%d: broken: %s\n", line, what);
    std::abort();
}

#define EXPECT(condition)                             \
    do {                                              \
        if (!(condition)) fail(#condition, __LINE__); \
    } while (0)

struct Drive {
    DriveKeys keys;
    int steps = 1;
    bool releaseHalfway = false;
};

Drive driveFrom(const std::uint8_t* data, std::size_t size) {
    Drive drive;
    const std::uint8_t control = size > 0 ? data[size - 1] : 0;
    drive.keys = DriveKeys(control & 0x0f);
    drive.steps = 1 + ((control >> 4) & 7);
    drive.releaseHalfway = (control & 0x80) != 0;
    return drive;
}

void checkDecoded(const std::string& reason, const DecodedMap& decoded) {
    if (!reason.empty()) {
        EXPECT(decoded.pixels == nullptr);
        EXPECT(decoded.width == 0 && decoded.height == 0);
        return;
    }
    EXPECT(decoded.pixels != nullptr);
    EXPECT(decoded.width > 0 && decoded.width <= MAP_MAX_EDGE);
    EXPECT(decoded.height > 0 && decoded.height <= MAP_MAX_EDGE);
    EXPECT(decoded.channels >= 1 && decoded.channels <= 4);
}

// Blue of pixel (x, y), row y counted from the image's bottom row, in a top-row-first RGB buffer.
unsigned blueAt(const std::vector<unsigned char>& rgb, int width, int height, int x, int y) {
    return rgb[(std::size_t(height - 1 - y) * width + x) * 3 + 2];
}

void checkPicture(const RobotWorld& world, const std::vector<unsigned char>& rgb) {
    const std::string picture = world.mapPicture();
    EXPECT(picture.size() == std::size_t(PICTURE_EDGE) * (PICTURE_EDGE + 1));
    for (int i = 0; i < PICTURE_EDGE; ++i) {
        EXPECT(picture[std::size_t(i) * (PICTURE_EDGE + 1) + PICTURE_EDGE] == '\n');
        for (int j = 0; j < PICTURE_EDGE; ++j) {
            // Sample (j, i) takes the pixel at the start of its sixtieth of the image.
            const int x = int(std::int64_t(world.width) * j / PICTURE_EDGE);
            const int y = int(std::int64_t(world.height) * i / PICTURE_EDGE);
            const bool blocked = blueAt(rgb, world.width, world.height, x, y) >= 128;
            EXPECT(picture[std::size_t(i) * (PICTURE_EDGE + 1) + j] == (blocked ? 'X' : ' '));
        }
    }
}

bool isMark(std::uint8_t value) {
    return value == MARK_UNKNOWN || value == MARK_FREE || value == MARK_ROBOT ||
           value == MARK_OBSTACLE;
}

// Marks only rise and take only the mark values; a cell is seen blocked (MARK_OBSTACLE) only where
// the map is blocked and seen free (MARK_FREE) only where it is free, since every sample marks the
// cell it read. The axle's track (MARK_ROBOT) may lie on either.
void checkMarks(const std::vector<std::uint8_t>& before, const RobotWorld& world,
                const std::vector<unsigned char>& rgb) {
    const std::vector<std::uint8_t>& now = world.known.cells;
    EXPECT(before.size() == now.size());
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const std::size_t index = std::size_t(y) * world.width + x;
            EXPECT(isMark(now[index]));
            EXPECT(now[index] >= before[index]);
            const bool blocked = blueAt(rgb, world.width, world.height, x, y) >= 128;
            EXPECT(now[index] != (blocked ? MARK_FREE : MARK_OBSTACLE));
        }
}

// The byte the texture shows: the integer part of 255 * min(1, obstacle value * blink + mark / 16).
std::uint8_t expectedTexel(unsigned blue, std::uint8_t mark, float blink) {
    double luminance = (blink > 0.0f ? blue * (1.0 / 255.0) * blink : 0.0) + mark * 0.0625;
    if (luminance > 1.0) luminance = 1.0;
    return static_cast<std::uint8_t>(luminance * 255.0);
}

void checkTexture(const RobotWorld& world, const std::vector<unsigned char>& rgb, float blink) {
    EXPECT(world.texture.size() == std::size_t(world.width) * world.height);
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const std::size_t index = std::size_t(y) * world.width + x;
            const unsigned blue = blueAt(rgb, world.width, world.height, x, y);
            EXPECT(world.texture[index] == expectedTexel(blue, world.known.cells[index], blink));
        }
}

}  // namespace

// libnetpbm refuses a damaged PAM header by jumping out of its parser, which loses the few bytes
// of the header line it was reading; that is the library's, and bounded by one a file.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libnetpbm.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedMap decoded;
    const std::string reason = decodeMap(data, size, decoded);
    checkDecoded(reason, decoded);
    if (!reason.empty()) return 0;

    const int width = decoded.width, height = decoded.height;
    const std::size_t cells = std::size_t(width) * height;
    const bool checkCells = cells <= CHECKED_CELLS;
    // The decoded pixels as the checks see them; the world takes over the decoded buffer.
    std::vector<unsigned char> rgb;
    if (checkCells) rgb.assign(decoded.pixels, decoded.pixels + cells * 3);

    RobotWorld world{SensorImage(std::move(decoded))};
    EXPECT(world.width == width && world.height == height);
    EXPECT(world.known.width == world.width && world.known.height == world.height);
    EXPECT(world.known.cells.size() == cells && world.texture.size() == cells);
    if (checkCells)
        checkPicture(world, rgb);
    else
        EXPECT(world.mapPicture().size() == std::size_t(PICTURE_EDGE) * (PICTURE_EDGE + 1));

    Drive drive = driveFrom(data, size);
    std::vector<std::uint8_t> before;
    for (int step = 0; step < drive.steps; ++step) {
        if (drive.releaseHalfway && step == drive.steps / 2) drive.keys = DriveKeys{};
        if (checkCells) before = world.known.cells;
        const double time = world.time;
        world.advance(STEP_SECONDS, drive.keys);
        EXPECT(world.time > time);
        if (checkCells) checkMarks(before, world, rgb);
    }

    fillTexture(world, BLINK_OFF_MS);
    if (checkCells) checkTexture(world, rgb, 0.0f);
    fillTexture(world, BLINK_ON_MS);
    if (checkCells) checkTexture(world, rgb, BLINK_ON);
    return 0;
}
