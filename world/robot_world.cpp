/*
 * Builds a world from a map image and words its state as text. The constructor copies the image's
 * blue bytes into the learnt grid's order, counts the free floor from them, then places the first
 * robot, which is the world object itself. setRobotCount adds the rest of a team with the per-cell
 * layers it needs, whose size teamProblem works out beforehand.
 */
#include "world/robot_world.h"

#include <cstdio>
#include <utility>

#include "world/start_pose.h"

namespace {

constexpr int PICTURE_EDGE = 60;

// The blue byte of every pixel, bottom row first: row y shows image row height - 1 - y.
std::vector<std::uint8_t> blueInGridOrder(const SensorImage& map) {
    std::vector<std::uint8_t> blue(std::size_t(map.width) * map.height);
    for (int y = 0; y < map.height; ++y) {
        const unsigned char* pixels = map.pixels + std::size_t(map.height - 1 - y) * map.width * 3;
        std::uint8_t* row = blue.data() + std::size_t(y) * map.width;
        for (int x = 0; x < map.width; ++x) row[x] = pixels[std::size_t(x) * 3 + 2];
    }
    return blue;
}

}  // namespace

RobotWorld::RobotWorld() : RobotWorld(SensorImage(MAP_FILE)) {
    printMapPicture();
}

// Later members read the moved-into map, not `loaded`, so map must be declared ahead of them:
// members initialise in declaration order, whatever this list says.
RobotWorld::RobotWorld(SensorImage loaded)
    : Robot{},
      map(std::move(loaded)),
      width(map.width),
      height(map.height),
      known{std::vector<std::uint8_t>(std::size_t(map.width) * map.height, MARK_UNKNOWN),
            map.width,
            map.height,
            {},
            {}},
      texture(std::size_t(height) * width, 0),
      size(WORLD_SIZE),
      time(0.0),
      blueBytes(blueInGridOrder(map)) {
    // change() leaves floor alone, so the total that floorSeenShare() divides by is set here.
    for (const std::uint8_t blue : blueBytes) known.counts.floor += blue < BLOCKED_BLUE;
    placeRobot(*this, StartPose{});
}

namespace {

// A robot's row of seenBits: a bit a cell, in whole cache lines, so that threads stepping robots
// side by side never write the same line.
std::size_t seenRowBytes(std::size_t cells) {
    // The 64 added before rounding down also covers the cells that cells / 8 drops: 500 cells give
    // 62 + 64 = 126, so 64 bytes; 512 give 128.
    return (cells / 8 + 64) / 64 * 64;
}

// What a team's layers take: the robots layer, its bits, and a row of seenBits for each robot.
std::size_t teamBytes(std::size_t cells, int count) {
    if (count == 1) return 0;
    return cells * sizeof(std::uint16_t) + cells / 8 + 1 + seenRowBytes(cells) * std::size_t(count);
}

}  // namespace

std::string RobotWorld::teamProblem(int count) const {
    const std::size_t bytes = teamBytes(known.cells.size(), count);
    if (bytes <= MAX_TEAM_BYTES) return "";
    return "a team of " + std::to_string(count) + " robots on a map of " + std::to_string(width) +
           " x " + std::to_string(height) + " cells would take " + std::to_string(bytes >> 20) +
           " MiB to keep which robot saw what, more than " + std::to_string(MAX_TEAM_BYTES >> 20) +
           " MiB";
}

// `count` must be at least 1, as 0 would wrap the unsigned size below. The memory bound is not
// tested here; teamProblem does that. The first robot, the marks and the time stay untouched.
void RobotWorld::setRobotCount(int count) {
    Robot placed;
    placeRobot(placed, StartPose{});
    others.assign(std::size_t(count) - 1, placed);
    stamped_.clear();
    if (count == 1) {
        robotCells = {};
        coveredBits = {};
        seenBits = {};
        seenStride = 0;
        return;
    }
    robotCells.assign(known.cells.size(), NO_ROBOT);
    coveredBits.assign(known.cells.size() / 8 + 1, 0);
    seenStride = seenRowBytes(known.cells.size());
    seenBits.assign(seenStride * std::size_t(count), 0);
}

double RobotWorld::obstacleValue(int x, int y) const {
    return view().obstacleValue({x, y});
}

std::string RobotWorld::mapPicture() const {
    std::string picture;
    picture.reserve(PICTURE_EDGE * (PICTURE_EDGE + 1));
    for (int i = 0; i < PICTURE_EDGE; ++i) {
        for (int j = 0; j < PICTURE_EDGE; ++j) {
            // Row 0 is the map's bottom, so the picture's first line shows the bottom edge. Across
            // 500 cells, j = 59 picks 29500 / 60 = 491; a map narrower than 60 repeats cells.
            int x = (width * j) / PICTURE_EDGE;
            int y = (height * i) / PICTURE_EDGE;
            picture += blocked(obstacleValue(x, y)) ? 'X' : ' ';
        }
        picture += '\n';
    }
    return picture;
}

void RobotWorld::printMapPicture() const {
    std::string picture = mapPicture();
    const std::size_t line = PICTURE_EDGE + 1;
    for (std::size_t start = 0; start < picture.size(); start += line) {
        std::fwrite(picture.data() + start, 1, line, stdout);
        std::fflush(stdout);
    }
}

std::string simulatedTime(long long steps) {
    char text[32];
    static_assert(STEPS_PER_SECOND == 100, "a step is a hundredth: two decimals");
    // 1205 steps give "12.05"; without the zero padding they would read 12.5.
    std::snprintf(text, sizeof text, "%lld.%02lld", steps / STEPS_PER_SECOND,
                  steps % STEPS_PER_SECOND);
    return text;
}

double realtimeFactor(long long steps, double wallSeconds) {
    return wallSeconds > 0.0 ? double(steps) * SECONDS_PER_STEP / wallSeconds : 0.0;
}

std::string realtimeFactorText(long long steps, double wallSeconds) {
    const double factor = realtimeFactor(steps, wallSeconds);
    char text[32];
    // Below 1, two significant digits keep 0.1234 as 0.12, where %.0f would show 0.
    std::snprintf(text, sizeof text, factor < 1.0 ? "%.2g" : "%.0f", factor);
    return text;
}
