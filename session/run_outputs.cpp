#include "session/run_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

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
Cell midpointCell(const RobotWorld& world) {
    const Vec2 midpoint = world.axleMidpoint();
    return world.view().cellOf(midpoint.x, midpoint.y);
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

void TrackLayer::add(const RobotWorld& world, long long n, bool collided) {
    const Cell cell = midpointCell(world);
    if (!world.view().contains(cell)) return;
    const std::size_t index = world.view().index(cell);
    if (collided) collided_[index] = 1;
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
                c = {mix(TRACK_FIRST.r, TRACK_LAST.r, t), mix(TRACK_FIRST.g, TRACK_LAST.g, t),
                     mix(TRACK_FIRST.b, TRACK_LAST.b, t)};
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
    std::fprintf(file_, "%s\n", TRACK_HEADER);
    return "";
}

void TrackFile::add(const RobotWorld& world, long long n, bool collided) {
    std::fprintf(file_, "%lld,%s,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d\n", n,
                 simulatedTime(n + 1).c_str(), double(world.leftWheel.x), double(world.leftWheel.y),
                 double(world.rightWheel.x), double(world.rightWheel.y), double(world.leftSpeed),
                 double(world.rightSpeed), collided ? 1 : 0);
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

namespace {

std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

double realtimeFactor(long long steps, double wallSeconds) {
    return wallSeconds > 0.0 ? double(steps) * SECONDS_PER_STEP / wallSeconds : 0.0;
}

std::string summaryJson(const RunSummary& s) {
    nlohmann::json summary;
    const auto set = [&](SummaryMember member, nlohmann::json value) {
        summary[summaryName(member)] = std::move(value);
    };
    const auto seconds = [](long long steps) { return double(steps) / STEPS_PER_SECOND; };
    set(SummaryMember::STEPS, s.steps);
    set(SummaryMember::SIM_SECONDS, seconds(s.steps));
    set(SummaryMember::WALL_SECONDS, s.wallSeconds);
    set(SummaryMember::REALTIME_FACTOR, realtimeFactor(s.steps, s.wallSeconds));
    set(SummaryMember::COLLISIONS, s.collisions);
    set(SummaryMember::CELLS_FREE, s.cellsFree);
    set(SummaryMember::CELLS_TRACK, s.cellsTrack);
    set(SummaryMember::CELLS_OBSTACLE, s.cellsObstacle);
    set(SummaryMember::FREE_SEEN_SHARE, s.freeSeenShare);
    set(SummaryMember::REACHABLE_CELLS, s.reachableCells);
    set(SummaryMember::REACHABLE_SEEN_SHARE, s.reachableSeenShare);
    nlohmann::json times = nlohmann::json::object();
    for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
        times[SHARE_MARKS[i].name] =
            s.stepsToShare[i] < 0 ? nlohmann::json() : nlohmann::json(seconds(s.stepsToShare[i]));
    set(SummaryMember::SECONDS_TO_SHARE, times);
    set(SummaryMember::START, {s.start.x, s.start.y, s.start.degrees});
    set(SummaryMember::SEED, s.seed);
    set(SummaryMember::ENDED, s.ended);
    return summaryFileText(summary);
}

std::string summaryText(const RunSummary& s, const std::string& outDir) {
    return std::to_string(s.steps) + " steps, " + simulatedTime(s.steps) + " s simulated in " +
           number("%.3f", s.wallSeconds) +
           " s: " + number("%.0f", realtimeFactor(s.steps, s.wallSeconds)) + " times real time\n" +
           std::to_string(s.collisions) + " steps collided\n" + "learnt " +
           std::to_string(s.cellsFree) + " free, " + std::to_string(s.cellsTrack) + " track and " +
           std::to_string(s.cellsObstacle) +
           " obstacle cells: " + number("%.1f", s.freeSeenShare * 100.0) +
           "% of the free floor seen\n" + "ended: " + s.ended + "\n" + "outputs in " +
           printableName(outDir) + "\n";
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
