#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "world/robot_world.h"

// A map drawn in memory: a ground level of blue with rectangles painted over it. Columns and
// rows are cell coordinates, rows counted from the bottom as the world counts them.
class MapPainter {
  public:
    MapPainter(int width, int height, unsigned char ground)
        : width_(width), height_(height), rgb_(std::size_t(width) * height * 3, 0) {
        for (std::size_t i = 2; i < rgb_.size(); i += 3) rgb_[i] = ground;
    }

    // Columns [column0, column1) of rows [row0, row1).
    MapPainter& paint(int column0, int column1, int row0, int row1, unsigned char blue) {
        for (int row = row0; row < row1; ++row)
            for (int column = column0; column < column1; ++column)
                rgb_[(std::size_t(height_ - 1 - row) * width_ + column) * 3 + 2] = blue;
        return *this;
    }

    std::unique_ptr<RobotWorld> world() const {
        return std::make_unique<RobotWorld>(SensorImage(rgb_.data(), width_, height_));
    }

  private:
    int width_;
    int height_;
    std::vector<unsigned char> rgb_;
};
