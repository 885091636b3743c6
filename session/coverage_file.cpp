#include "session/coverage_file.h"

#include <cmath>

#include "world/robot_world.h"

namespace {

constexpr std::size_t COVERAGE_BUFFER = 1 << 16;

// The axle's midpoint in double, as the wheels' positions give it.
void midpoint(const RobotWorld& world, double& x, double& y) {
    x = (double(world.leftWheel.x) + world.rightWheel.x) * 0.5;
    y = (double(world.leftWheel.y) + world.rightWheel.y) * 0.5;
}

}  // namespace

void CoverageFile::begin(const RobotWorld& world) {
    coverage_.emplace(world);
    midpoint(world, lastX_, lastY_);
}

void CoverageFile::open(std::FILE* file) {
    file_ = file;
    buffer_.resize(COVERAGE_BUFFER);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    std::fprintf(file_, "%s\n", coverageHeader().c_str());
}

void CoverageFile::add(const RobotWorld& world, long long n) {
    double x = 0.0, y = 0.0;
    midpoint(world, x, y);
    pathLength_ += std::sqrt((x - lastX_) * (x - lastX_) + (y - lastY_) * (y - lastY_));
    lastX_ = x;
    lastY_ = y;
    // Only a step that adds reachable cells seen can reach a share; with no cell reachable, none
    // ever does.
    if (coverage_->update(world) > 0) {
        const long long cells = coverage_->reachableCells();
        const long long seen = coverage_->reachableSeen();
        for (std::size_t i = 0; i < SHARE_MARKS.size(); ++i)
            if (stepsToShare_[i] < 0 &&
                seen * SHARE_MARKS[i].denominator >= cells * SHARE_MARKS[i].numerator)
                stepsToShare_[i] = n + 1;
    }
    if ((n + 1) % STEPS_PER_SECOND == 0) writeRow(world, n + 1);
}

std::string CoverageFile::close(const RobotWorld& world, long long steps) {
    if (steps == 0 || steps % STEPS_PER_SECOND != 0) writeRow(world, steps);
    std::FILE* file = file_;
    file_ = nullptr;
    return closeFile(file);
}

void CoverageFile::writeRow(const RobotWorld& world, long long steps) {
    if (!file_) return;
    const MarkCounts& counts = world.known.counts;
    std::fprintf(file_, "%s,%lld,%lld,%lld,%.6f,%.6f,%s\n", simulatedTime(steps).c_str(),
                 counts.free, counts.track, counts.obstacle, counts.floorSeenShare(),
                 coverage_->reachableSeenShare(), decimalText(pathLength_, PATH_DECIMALS).c_str());
}

void CoverageFile::report(RunSummary& summary) const {
    summary.reachableCells = coverage_->reachableCells();
    summary.reachableSeenShare = coverage_->reachableSeenShare();
    summary.stepsToShare = stepsToShare_;
    summary.pathLength = pathLength_;
}
