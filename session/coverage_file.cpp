/*
 * Measures, step by step, how far each robot has driven and how much of the reachable floor has
 * been seen, and writes the figures as comma-separated rows, one per simulated second. begin must
 * come before add, close and report, which use the tracker and the paths it sets up. Rows need an
 * open file; the measuring and the summary do not.
 */
#include "session/coverage_file.h"

#include <cmath>

#include "world/robot_world.h"

namespace {

constexpr std::size_t COVERAGE_BUFFER = 1 << 16;

// The axle's midpoint in double, as the wheels' positions give it.
void midpoint(const Robot& robot, double& x, double& y) {
    x = (double(robot.leftWheel.x) + robot.rightWheel.x) * 0.5;
    y = (double(robot.leftWheel.y) + robot.rightWheel.y) * 0.5;
}

}  // namespace

void CoverageFile::begin(const RobotWorld& world) {
    coverage_.emplace(world);
    paths_.assign(std::size_t(robots_), Path{});
    for (int k = 0; k < robots_; ++k) {
        Path& path = paths_[std::size_t(k)];
        // The first add measures from here, not from (0, 0).
        midpoint(world.robot(k), path.lastX, path.lastY);
    }
}

void CoverageFile::open(std::FILE* file) {
    file_ = file;
    buffer_.resize(COVERAGE_BUFFER);
    // setvbuf must come before the first output, and buffer_ must then keep its size and place
    // until the file is closed.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    std::fprintf(file_, "%s\n", coverageHeader(robots_).c_str());
}

void CoverageFile::add(const RobotWorld& world, long long n) {
    for (int k = 0; k < robots_; ++k) {
        Path& path = paths_[std::size_t(k)];
        double x = 0.0, y = 0.0;
        midpoint(world.robot(k), x, y);
        path.length +=
            std::sqrt((x - path.lastX) * (x - path.lastX) + (y - path.lastY) * (y - path.lastY));
        path.lastX = x;
        path.lastY = y;
    }
    // Only a step that adds reachable cells seen can reach a share; with no cell reachable, none
    // ever does.
    if (coverage_->update(world) > 0) {
        const long long cells = coverage_->reachableCells();
        const long long seen = coverage_->reachableSeen();
        // Cross-multiplying keeps the test in whole numbers: for a mark of 1/2 and 7 cells, 3 seen
        // gives 6 < 7, 4 seen gives 8 >= 7. A negative entry is a mark not reached yet, so the
        // first step count stays; one step may reach several marks.
        for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
            if (stepsToShare_[i] < 0 &&
                seen * SHARE_MARKS[i].denominator >= cells * SHARE_MARKS[i].numerator)
                stepsToShare_[i] = n + 1;
    }
    if ((n + 1) % STEPS_PER_SECOND == 0) writeRow(world, n + 1);
}

std::string CoverageFile::close(const RobotWorld& world, long long steps) {
    // add has already written the row of a whole second; this writes the one for a second cut
    // short, or for a run of no steps.
    if (steps == 0 || steps % STEPS_PER_SECOND != 0) writeRow(world, steps);
    std::FILE* file = file_;
    file_ = nullptr;
    return closeFile(file);
}

void CoverageFile::writeRow(const RobotWorld& world, long long steps) {
    if (!file_) return;
    const MarkCounts& counts = world.known.counts;
    std::fprintf(file_, "%s,%lld,%lld,%lld,%.6f,%.6f,%s", simulatedTime(steps).c_str(), counts.free,
                 counts.track, counts.obstacle, counts.floorSeenShare(),
                 coverage_->reachableSeenShare(), decimalText(pathLength(), PATH_DECIMALS).c_str());
    // A lone robot gets no columns of its own.
    for (int k = 0; robots_ > 1 && k < robots_; ++k)
        std::fprintf(file_, ",%.6f", coverage_->reachableSeenShareBy(world, k));
    std::fputc('\n', file_);
}

double CoverageFile::pathLength() const {
    double length = 0.0;
    for (const Path& path : paths_) length += path.length;
    return length;
}

void CoverageFile::report(const RobotWorld& world, RunSummary& summary) const {
    summary.reachableCells = coverage_->reachableCells();
    summary.reachableSeenShare = coverage_->reachableSeenShare();
    summary.stepsToShare = stepsToShare_;
    summary.pathLength = pathLength();
    // paths_ must hold at least as many robots as the summary.
    for (std::size_t k = 0; k < summary.robots.size(); ++k) {
        summary.robots[k].pathLength = paths_[k].length;
        summary.robots[k].reachableSeenShare = coverage_->reachableSeenShareBy(world, int(k));
    }
    if (summary.robots.empty()) return;
    summary.overlap =
        teamOverlap(coverage_->reachableSeenByEach(world), coverage_->reachableSeen());
}
