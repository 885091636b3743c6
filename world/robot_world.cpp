#include "world/robot_world.h"

#include <climits>
#include <cstdio>
#include <utility>

namespace {

constexpr int PICTURE_EDGE = 60;

// Truncates toward zero; a value no int can hold (or not a number) gives a cell off every map.
int truncateToCell(double v) {
    if (v > -2147483648.0 && v < 2147483648.0) return static_cast<int>(v);
    return INT_MIN;
}

}  // namespace

RobotWorld::RobotWorld() : RobotWorld(SensorImage("sensors.jpg")) { printMapPicture(); }

RobotWorld::RobotWorld(SensorImage loaded)
    : map(std::move(loaded)),
      width(map.width),
      height(map.height),
      known{std::vector<std::uint8_t>(std::size_t(map.width) * map.height, MARK_UNKNOWN),
            map.width, map.height},
      texture(std::size_t(height) * width, 0),
      size(3.0f),
      time(0.0),
      leftWheel{1.5f, 1.53f, 0.0f},
      rightWheel{float(size * 0.5), float(size * 0.49), 0.0f},
      leftSpeed(0.0f),
      rightSpeed(0.0f) {}

double RobotWorld::obstacleValue(int x, int y) const {
    if (x < 0 || x >= map.width || y < 0 || y >= map.height) return 1.0;
    std::size_t pixel = std::size_t(map.height - 1 - y) * map.width + x;
    return map.pixels[pixel * 3 + 2] * (1.0 / 255.0);
}

Cell RobotWorld::worldToCell(float x, float y) const {
    return {truncateToCell(double(x) * width / size), truncateToCell(double(y) * height / size)};
}

void RobotWorld::markSeen(int column, int row, double value) {
    if (!known.contains(column, row)) return;
    std::uint8_t& cell = known.at(column, row);
    if (value > 0.5)
        cell = MARK_OBSTACLE;
    else if (cell < MARK_FREE)
        cell = MARK_FREE;
}

std::string RobotWorld::mapPicture() const {
    std::string picture;
    picture.reserve(PICTURE_EDGE * (PICTURE_EDGE + 1));
    for (int i = 0; i < PICTURE_EDGE; ++i) {
        for (int j = 0; j < PICTURE_EDGE; ++j) {
            int x = (width * j) / PICTURE_EDGE;
            int y = (height * i) / PICTURE_EDGE;
            picture += obstacleValue(x, y) > 0.5 ? 'X' : ' ';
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
