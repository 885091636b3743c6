#include "session/run_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "image/printable_text.h"
#include "session/mark_counts.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

constexpr std::size_t TRACK_BUFFER = 1 << 16;
// Rows between two flushes of track.csv: what an outside kill can take away.
constexpr long long TRACK_FLUSH_ROWS = 1024;

// The overlay's colours.
struct Rgb {
    std::uint8_t r, g, b;
};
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

// Robot k + 1's track in a team's overlay: hues a golden angle apart from today's blue, away
// from the collisions' red, from dark at the first step to full at the last.
Rgb teamTrack(int k, double t) {
    double hue = std::fmod(220.0 + 137.508 * k, 360.0);
    if (hue < 30.0 || hue > 330.0) hue = std::fmod(hue + 60.0, 360.0);
    const double value = 0.45 + 0.55 * t;
    const double saturation = 0.85;
    const double h = hue / 60.0;
    const double chroma = value * saturation;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0.0, g = 0.0, b = 0.0;
    switch (int(h)) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    const double m = value - chroma;
    const auto byte = [m](double c) { return std::uint8_t(std::lround((c + m) * 255.0)); };
    return {byte(r), byte(g), byte(b)};
}

std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
    return std::uint8_t(std::lround(a + (double(b) - a) * t));
}

}  // namespace

std::FILE* createFile(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::string closeFile(std::FILE* file) {
    if (!file) return "";
    const bool failed = std::ferror(file) != 0;
    const int closed = std::fclose(file);
    const int error = errno;
    if (failed || closed != 0) return std::strerror(error ? error : EIO);
    return "";
}

std::vector<std::uint8_t> learntGreys(const RobotWorld& world) {
    const MarkGrid& grid = world.known;
    std::vector<std::uint8_t> greys(grid.cells.size());
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            greys[std::size_t(grid.height - 1 - y) * grid.width + x] = groundGrey(grid.at(x, y));
    return greys;
}

TrackLayer::TrackLayer(int width, int height, long long steps)
    : width_(width),
      height_(height),
      steps_(steps),
      shade_(std::size_t(width) * height, 0),
      collided_(std::size_t(width) * height, 0) {}

namespace {

// The shade of the track's cell after step n of `steps`: 1 at the first step, 254 at the last.
std::uint8_t shadeOf(long long n, long long steps) {
    return std::uint8_t(1 + (steps > 1 ? (n * 253) / (steps - 1) : 0));
}

}  // namespace

void TrackLayer::add(const RobotWorld& world, long long n, bool collided, int k) {
    const Cell cell = midpointCell(world, world.robot(k));
    if (!world.view().contains(cell)) return;
    const std::size_t index = world.view().index(cell);
    if (collided) collided_[index] = 1;
    if (world.robotCount() > 1 && robot_.empty()) robot_.assign(shade_.size(), 0);
    if (!robot_.empty()) robot_[index] = std::uint16_t(k);
    if (steps_ != UNKNOWN_STEPS) {
        shade_[index] = shadeOf(n, steps_);
        return;
    }
    lastStep_ = n;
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
            Rgb c = blocked(map.obstacleValue({x, y})) ? DIM_BLOCKED : DIM_FREE;
            if (mark == MARK_FREE) c = SEEN_FREE;
            if (mark == MARK_ROBOT) c = SWEPT;
            if (mark == MARK_OBSTACLE) c = SEEN_OBSTACLE;
            const std::uint8_t shade = trackShade[map.index({x, y})];
            if (shade) {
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
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!collided_[map.index({x, y})]) continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (map.contains({x + dx, y + dy})) paint(x + dx, y + dy, COLLISION);
        }
    return rgb;
}

std::string TrackFile::open(const std::string& path) {
    file_ = createFile(path);
    if (!file_) return std::strerror(errno);
    buffer_.resize(TRACK_BUFFER);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    std::fputs(team_ ? "step,time,robot,left_x,left_y,right_x,right_y,left_speed,right_speed,"
                       "collided\n"
                     : "step,time,left_x,left_y,right_x,right_y,left_speed,right_speed,collided\n",
               file_);
    return "";
}

void TrackFile::add(const Robot& robot, long long n, bool collided, int k) {
    std::fprintf(file_, "%lld,%s,", n, simulatedTime(n + 1).c_str());
    if (team_) std::fprintf(file_, "%d,", k + 1);
    std::fprintf(file_, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d\n", double(robot.leftWheel.x),
                 double(robot.leftWheel.y), double(robot.rightWheel.x), double(robot.rightWheel.y),
                 double(robot.leftSpeed), double(robot.rightSpeed), collided ? 1 : 0);
    if (++rows_ % TRACK_FLUSH_ROWS == 0) std::fflush(file_);
}

std::string TrackFile::close() {
    std::FILE* file = file_;
    file_ = nullptr;
    return closeFile(file);
}

void countMarks(const RobotWorld& world, RunSummary& summary) {
    const MarkCounts counts = markCounts(world.known, freeFloor(world));
    summary.cellsFree = counts.free;
    summary.cellsTrack = counts.track;
    summary.cellsObstacle = counts.obstacle;
    summary.freeSeenShare = counts.floorSeenShare();
}

std::string simulatedTime(long long steps) {
    char text[32];
    static_assert(STEPS_PER_SECOND == 100, "a step is a hundredth: two decimals");
    std::snprintf(text, sizeof text, "%lld.%02lld", steps / STEPS_PER_SECOND,
                  steps % STEPS_PER_SECOND);
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The start as summary.json gives it, [x, y, deg], each number as --start takes it.
std::string startJson(const StartPose& pose) {
    std::string out = "[";
    for (const char c : startText(pose)) out += c == ',' ? std::string(", ") : std::string(1, c);
    return out + "]";
}

// {"0.5": t, ...}: for each share of the reachable cells, the simulated time at the end of the
// step that first reached it, or null.
std::string secondsToShareJson(const RunSummary& s) {
    std::string out = "{";
    for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + jsonString(SHARE_MARKS[i].name) + ": " +
               (s.stepsToShare[i] < 0 ? "null" : simulatedTime(s.stepsToShare[i]));
    return out + "}";
}

// A team's "robots" list, one robot a line.
std::string robotsJson(const RunSummary& s) {
    std::string out = "[";
    for (std::size_t i = 0; i < s.robots.size(); ++i) {
        const RobotSummary& r = s.robots[i];
        out += std::string(i > 0 ? "," : "") + "\n    {\"robot\": " + std::to_string(i + 1) +
               ", \"start\": " + startJson(r.start) +
               ", \"wall_collisions\": " + std::to_string(r.wallCollisions) +
               ", \"robot_collisions\": " + std::to_string(r.robotCollisions) +
               ", \"path_length\": " + number("%.6f", r.pathLength) +
               ", \"reachable_seen_share\": " + number("%.6f", r.reachableSeenShare) + "}";
    }
    return out + "\n  ]";
}

}  // namespace

double realtimeFactor(long long steps, double wallSeconds) {
    return wallSeconds > 0.0 ? double(steps) * SECONDS_PER_STEP / wallSeconds : 0.0;
}

std::string summaryJson(const RunSummary& s) {
    // One member a line, so that a line-based tool can drop the two that the wall clock sets.
    return "{\n"
           "  \"steps\": " +
           std::to_string(s.steps) + ",\n" + "  \"sim_seconds\": " + simulatedTime(s.steps) +
           ",\n" + "  \"wall_seconds\": " + number("%.6f", s.wallSeconds) + ",\n" +
           "  \"realtime_factor\": " + number("%.1f", realtimeFactor(s.steps, s.wallSeconds)) +
           ",\n" + "  \"collisions\": " + std::to_string(s.collisions) + ",\n" +
           "  \"cells_free\": " + std::to_string(s.cellsFree) + ",\n" +
           "  \"cells_track\": " + std::to_string(s.cellsTrack) + ",\n" +
           "  \"cells_obstacle\": " + std::to_string(s.cellsObstacle) + ",\n" +
           "  \"free_seen_share\": " + number("%.6f", s.freeSeenShare) + ",\n" +
           "  \"reachable_cells\": " + std::to_string(s.reachableCells) + ",\n" +
           "  \"reachable_seen_share\": " + number("%.6f", s.reachableSeenShare) + ",\n" +
           "  \"seconds_to_share\": " + secondsToShareJson(s) + ",\n" +
           "  \"start\": " + startJson(s.start) + ",\n" + "  \"seed\": " + std::to_string(s.seed) +
           ",\n" +
           (s.robots.empty() ? std::string()
                             : "  \"robots\": " + robotsJson(s) + ",\n" +
                                   "  \"overlap\": " + number("%.6f", s.overlap) + ",\n") +
           "  \"ended\": " + jsonString(s.ended) + "\n" + "}\n";
}

namespace {

// A team's line for each robot and its overlap; nothing for a robot alone.
std::string robotsText(const RunSummary& s) {
    std::string out;
    for (std::size_t i = 0; i < s.robots.size(); ++i) {
        const RobotSummary& r = s.robots[i];
        out += "robot " + std::to_string(i + 1) + ": " + std::to_string(r.wallCollisions) +
               " steps collided with walls, " + std::to_string(r.robotCollisions) +
               " with robots, path " + number("%.3f", r.pathLength) + ", " +
               number("%.1f", r.reachableSeenShare * 100.0) + "% of the reachable floor seen\n";
    }
    if (!s.robots.empty())
        out += "overlap " + number("%.1f", s.overlap * 100.0) + "%: the share of the team's " +
               "seen floor seen more than once\n";
    return out;
}

}  // namespace

std::string summaryText(const RunSummary& s, const std::string& outDir) {
    return std::to_string(s.steps) + " steps, " + simulatedTime(s.steps) + " s simulated in " +
           number("%.3f", s.wallSeconds) +
           " s: " + number("%.0f", realtimeFactor(s.steps, s.wallSeconds)) + " times real time\n" +
           std::to_string(s.collisions) + " steps collided\n" + "learnt " +
           std::to_string(s.cellsFree) + " free, " + std::to_string(s.cellsTrack) + " track and " +
           std::to_string(s.cellsObstacle) +
           " obstacle cells: " + number("%.1f", s.freeSeenShare * 100.0) +
           "% of the free floor seen\n" + robotsText(s) + "ended: " + s.ended + "\n" +
           "outputs in " + printableName(outDir) + "\n";
}

std::string writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = createFile(path);
    if (!file) return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!closed && written) error = errno;
    if (!written || !closed) return std::strerror(error ? error : EIO);
    return "";
}
