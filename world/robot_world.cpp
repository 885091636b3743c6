#include "world/robot_world.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int PICTURE_EDGE = 60;

// Where every robot stands before it is placed: the start of the one robot of every program.
constexpr Vec3 DEFAULT_LEFT_WHEEL{1.5f, 1.53f, 0.0f};
constexpr Vec3 DEFAULT_RIGHT_WHEEL{float(WORLD_SIZE * 0.5), float(WORLD_SIZE * 0.49), 0.0f};

}  // namespace

RobotWorld::RobotWorld() : RobotWorld(SensorImage(MAP_FILE)) {
    printMapPicture();
}

RobotWorld::RobotWorld(SensorImage loaded)
    : Robot{DEFAULT_LEFT_WHEEL, DEFAULT_RIGHT_WHEEL},
      map(std::move(loaded)),
      width(map.width),
      height(map.height),
      known{std::vector<std::uint8_t>(std::size_t(map.width) * map.height, MARK_UNKNOWN), map.width,
            map.height},
      texture(std::size_t(height) * width, 0),
      size(WORLD_SIZE),
      time(0.0) {}

void RobotWorld::setRobotCount(int count) {
    others.assign(std::size_t(count) - 1, Robot{DEFAULT_LEFT_WHEEL, DEFAULT_RIGHT_WHEEL});
    stamped_.clear();
    if (count == 1) {
        robotCells = {};
        seenBits = {};
        seenStride = 0;
        return;
    }
    robotCells.assign(known.cells.size(), NO_ROBOT);
    // A row a robot, each a whole number of cache lines: threads stepping robots side by side
    // never write the same line.
    seenStride = (known.cells.size() / 8 + 64) / 64 * 64;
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
