/*
 * Keeps a run's path in two forms: a picture layer built up in memory, and rows of text written to
 * an open stream. TrackLayer::add marks the cell under the axle midpoint in flat arrays indexed as
 * the map view does, and overlay later lays ground, marks, track and collisions over each other in
 * that order. With a known number of steps the shades are set at once; otherwise the visits are
 * logged and shaded only when the picture is asked for. TrackFile needs open before add, and close
 * after the last row.
 */
#include "session/track_outputs.h"

#include <cmath>

#include "image/output_file.h"
#include "session/robot_hues.h"
#include "session/run_folder_format.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

constexpr std::size_t TRACK_BUFFER = 1 << 16;
// Rows between two flushes of track.csv: what an outside kill can take away.
constexpr long long TRACK_FLUSH_ROWS = 1024;

// The overlay's colours.
constexpr Rgb DIM_FREE{96, 96, 96};
constexpr Rgb DIM_BLOCKED{32, 32, 40};
constexpr Rgb SEEN_FREE{150, 170, 150};
constexpr Rgb SWEPT{200, 200, 170};
constexpr Rgb SEEN_OBSTACLE{235, 150, 50};
constexpr Rgb TRACK_FIRST{40, 110, 255};
constexpr Rgb TRACK_LAST{230, 40, 230};
constexpr Rgb COLLISION{255, 0, 0};

// The axle's midpoint after a step, as the step computes it.
Cell midpointCell(const RobotWorld& world, const Robot& robot) {
    const Vec2 midpoint = robot.axleMidpoint();
    return world.view().cellOf(midpoint.x, midpoint.y);
}

// Robot k + 1's track in a team's overlay: from dark at the first step to full at the last.
Rgb teamTrack(int k, double t) {
    // The brightness handed on runs from 0.45 at t = 0 to 1 at t = 1.
    return robotHue(k, 0.45 + 0.55 * t);
}

// Linear from a at t = 0 to b at t = 1, rounded to the nearest: mix(40, 230, 0.5) is 135. With t
// from 0 to 1 the result stays a byte.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
    return std::uint8_t(std::lround(a + (double(b) - a) * t));
}

}  // namespace

std::vector<std::uint8_t> learntGreys(const RobotWorld& world) {
    const MarkGrid& grid = world.known;
    std::vector<std::uint8_t> greys(grid.cells.size());
    // Grid row 0 is the picture's bottom row: in a grid 3 high, y = 0 goes to row 2.
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            greys[std::size_t(grid.height - 1 - y) * grid.width + x] = groundGrey(grid.at(x, y));
    return greys;
}

// The size must be that of the map the later calls bring, since its view's index is used on these
// arrays.
TrackLayer::TrackLayer(int width, int height, long long steps)
    : width_(width),
      height_(height),
      steps_(steps),
      shade_(std::size_t(width) * height, 0),
      collided_(std::size_t(width) * height, 0) {}

namespace {

// The shade of the track's cell after step n of `steps`: 1 at the first step, 254 at the last.
std::uint8_t shadeOf(long long n, long long steps) {
    // Of 101 steps, n = 50 gives 1 + 12650 / 100 = 127. n must stay below `steps`, or the byte
    // could wrap; 0 is kept for cells never passed.
    return std::uint8_t(1 + (steps > 1 ? (n * 253) / (steps - 1) : 0));
}

}  // namespace

void TrackLayer::add(const RobotWorld& world, long long n, bool collided, int k) {
    const Cell cell = midpointCell(world, world.robot(k));
    // A midpoint off the map has no index, so its step leaves nothing here, not even its
    // collision.
    if (!world.view().contains(cell)) return;
    const std::size_t index = world.view().index(cell);
    if (collided) collided_[index] = 1;
    // The zero fill also reads as robot 0, but overlay looks here only where a shade is set.
    if (world.robotCount() > 1 && robot_.empty()) robot_.assign(shade_.size(), 0);
    if (!robot_.empty()) robot_[index] = std::uint16_t(k);
    if (steps_ != UNKNOWN_STEPS) {
        shade_[index] = shadeOf(n, steps_);
        return;
    }
    lastStep_ = n;
    // A stay in one cell keeps one entry, moved on to its latest step. Coming back after another
    // cell appends a new one.
    if (!visits_.empty() && visits_.back().index == index)
        visits_.back().n = n;
    else
        visits_.push_back({index, n});
}

std::vector<std::uint8_t> TrackLayer::overlay(const RobotWorld& world) const {
    std::vector<std::uint8_t> rgb(std::size_t(width_) * height_ * 3);
    const MapView map = world.view();
    std::vector<std::uint8_t> shades;
    if (steps_ == UNKNOWN_STEPS) {
        shades.assign(shade_.size(), 0);
        // Replayed in order, so the latest visit to a cell wins. lastStep_ + 1 stands for the
        // number of steps, which gives the last one 254.
        for (const Visit& visit : visits_) shades[visit.index] = shadeOf(visit.n, lastStep_ + 1);
    }
    const std::vector<std::uint8_t>& trackShade = steps_ == UNKNOWN_STEPS ? shades : shade_;
    const auto paint = [&](int x, int y, Rgb c) {
        std::uint8_t* p = &rgb[(std::size_t(height_ - 1 - y) * width_ + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t mark = world.known.at(x, y);
            // A cell without one of the marks below keeps the map's own colour, dimmed.
            Rgb c = blocked(map.obstacleValue({x, y})) ? DIM_BLOCKED : DIM_FREE;
            if (mark == MARK_FREE) c = SEEN_FREE;
            if (mark == MARK_ROBOT) c = SWEPT;
            if (mark == MARK_OBSTACLE) c = SEEN_OBSTACLE;
            const std::uint8_t shade = trackShade[map.index({x, y})];
            if (shade) {
                // Undoes shadeOf's scale: shade 1 gives 0, shade 254 gives 1.
                const double t = (shade - 1) / 253.0;
                c = robot_.empty() ? Rgb{mix(TRACK_FIRST.r, TRACK_LAST.r, t),
                                         mix(TRACK_FIRST.g, TRACK_LAST.g, t),
                                         mix(TRACK_FIRST.b, TRACK_LAST.b, t)}
                                   : teamTrack(robot_[map.index({x, y})], t);
            }
            paint(x, y, c);
        }
    // Collisions as squares that stand out whatever the map's size.
    const int radius = std::max(1, std::max(width_, height_) / 200);
    // A pass of its own, as the squares reach into neighbouring cells that the loop above would
    // paint over. A map 1000 wide and 600 high has radius 5, so squares 11 cells across.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!collided_[map.index({x, y})]) continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (map.contains({x + dx, y + dy})) paint(x + dx, y + dy, COLLISION);
        }
    return rgb;
}

void TrackFile::open(std::FILE* file) {
    // setvbuf has to come before anything is written, and the stream uses buffer_ until it is
    // closed, so the buffer must not be resized meanwhile.
    file_ = file;
    buffer_.resize(TRACK_BUFFER);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    std::fprintf(file_, "%s\n", team_ ? TEAM_TRACK_HEADER : TRACK_HEADER);
}

void TrackFile::add(const Robot& robot, long long n, bool collided, int k) {
    // Steps count from 0, so the state after step n belongs to the time of n + 1 steps.
    std::fprintf(file_, "%lld,%s,", n, simulatedTime(n + 1).c_str());
    if (team_) std::fprintf(file_, "%d,", k + 1);
    std::fprintf(file_, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d\n", double(robot.leftWheel.x),
                 double(robot.leftWheel.y), double(robot.rightWheel.x), double(robot.rightWheel.y),
                 double(robot.leftSpeed), double(robot.rightSpeed), collided ? 1 : 0);
    if (++rows_ % TRACK_FLUSH_ROWS == 0) std::fflush(file_);
}

std::string TrackFile::close() {
    std::FILE* file = file_;
    // Cleared first, so that the destructor's close does not hand over the same stream again.
    file_ = nullptr;
    return closeFile(file);
}
