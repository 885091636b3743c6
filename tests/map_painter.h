#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "world/robot_world.h"

// A map drawn in memory: an RGB buffer, top row first as a file stores it, with a ground level
// of blue and red and green 0, over which rectangles or whole channels are painted. A world made
// from it copies the buffer, so one painter can make several.
class MapPainter {
  public:
    enum Channel { RED = 0, GREEN = 1, BLUE = 2 };

    MapPainter(int width, int height, unsigned char ground)
        : width_(width), height_(height), rgb_(std::size_t(width) * height * 3, 0) {
        for (std::size_t i = BLUE; i < rgb_.size(); i += 3) rgb_[i] = ground;
    }

    // Blue `blue` over columns [column0, column1) of rows [row0, row1), rows counted from the
    // bottom as the world counts them.
    MapPainter& paint(int column0, int column1, int row0, int row1, unsigned char blue) {
        for (int row = row0; row < row1; ++row)
            for (int column = column0; column < column1; ++column)
                rgb_[(std::size_t(height_ - 1 - row) * width_ + column) * 3 + BLUE] = blue;
        return *this;
    }

    // Sets `channel` of every pixel to value(column, imageRow), image rows counted from the top
    // as the file stores them; values are taken modulo 256.
    MapPainter& each(Channel channel, const std::function<int(int, int)>& value) {
        for (int row = 0; row < height_; ++row)
            for (int column = 0; column < width_; ++column)
                rgb_[(std::size_t(row) * width_ + column) * 3 + channel] =
                    static_cast<unsigned char>(value(column, row));
        return *this;
    }

    const std::vector<unsigned char>& rgb() const { return rgb_; }
    int width() const { return width_; }
    int height() const { return height_; }

    RobotWorld build() const { return RobotWorld(SensorImage(rgb_.data(), width_, height_)); }
    std::unique_ptr<RobotWorld> world() const {
        return std::make_unique<RobotWorld>(SensorImage(rgb_.data(), width_, height_));
    }

  private:
    int width_;
    int height_;
    std::vector<unsigned char> rgb_;
};
