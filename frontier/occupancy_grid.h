#pragma once

#include <cstdint>
#include <vector>

// What the explorer has learnt of the floor, cell by cell over the square world (the map's cells
// or any other count): unknown, free or occupied, and how near each cell lies to an occupied
// one. Marks only rise, as the world's own: free over unknown, occupied over anything.
class OccupancyGrid {
  public:
    // A ray ends short over grey ground too (after about 0.013 over the bundled map's carpet of
    // blue 96): one that ends this near cannot tell a wall from the ground under the robot.
    static constexpr double BLIND_RANGE = 0.016;

    enum State : std::uint8_t { UNKNOWN = 0, FREE = 1, OCCUPIED = 2 };
    // How near a cell lies to an occupied cell: OPEN, NEAR (within `nearRadius`) or TOO_NEAR
    // (within `bodyRadius`, where the robot's axle would touch it).
    enum Clearance : std::uint8_t { OPEN = 0, NEAR = 1, TOO_NEAR = 2 };

    OccupancyGrid(int width, int height, double bodyRadius, double nearRadius);

    int width() const { return width_; }
    int height() const { return height_; }
    // The edge of a cell in world units (the smaller one where cells are not square).
    double cellSize() const { return cellSize_; }
    bool contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    int index(int x, int y) const { return y * width_ + x; }
    // The cell holding world point (x, y), as the world's own cell geometry has it; -1 off the
    // grid.
    int cellOf(double x, double y) const;
    double centreX(int cell) const { return (cell % width_ + 0.5) * cellWidth_; }
    double centreY(int cell) const { return (cell / width_ + 0.5) * cellHeight_; }

    State state(int cell) const { return State(state_[cell]); }
    Clearance clearance(int cell) const { return Clearance(clearance_[cell]); }

    // Whether a ray that ended at `range` ended short of the full range: it met something.
    static bool hits(double range);
    // One ray of the fan from (x, y) along the unit direction (dx, dy) that ended at `range`: the
    // floor before its end is free; where it ended short of the full range, it met something
    // there, and the cells just before that end lie inside it. What it met is learnt as occupied
    // unless `obstacle` is false (another robot, which moves on).
    void castRay(double x, double y, double dx, double dy, double range, bool obstacle = true);
    // The cell under the robot is free, whatever the rays say.
    void markFree(int cell);

    // The cells whose state changed since the last call, each once or more.
    std::vector<int>& changedCells() { return changed_; }

  private:
    void setState(int cell, State state);

    int width_;
    int height_;
    double cellWidth_;
    double cellHeight_;
    double cellSize_;
    std::vector<std::uint8_t> state_;
    std::vector<std::uint8_t> clearance_;
    // The offsets of the cells about an occupied cell, with the clearance each gets.
    struct Stamp {
        int dx, dy;
        std::uint8_t level;
    };
    std::vector<Stamp> stamp_;
    std::vector<int> changed_;
};
