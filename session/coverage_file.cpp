#include "session/coverage_file.h"

#include "world/robot_world.h"

namespace {

constexpr std::size_t COVERAGE_BUFFER = 1 << 16;

}  // namespace

void CoverageFile::begin(const RobotWorld& world) {
    coverage_.emplace(world);
}

void CoverageFile::open(std::FILE* file) {
    file_ = file;
    buffer_.resize(COVERAGE_BUFFER);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    std::string header =
        "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share";
    for (int k = 1; robots_ > 1 && k <= robots_; ++k)
        header += ",robot_" + std::to_string(k) + "_seen_share";
    std::fputs((header + "\n").c_str(), file_);
}

void CoverageFile::add(const RobotWorld& world, long long n) {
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
    std::fprintf(file_, "%s,%lld,%lld,%lld,%.6f,%.6f", simulatedTime(steps).c_str(), counts.free,
                 counts.track, counts.obstacle, counts.floorSeenShare(),
                 coverage_->reachableSeenShare());
    for (int k = 0; robots_ > 1 && k < robots_; ++k)
        std::fprintf(file_, ",%.6f", coverage_->reachableSeenShareBy(world, k));
    std::fputc('\n', file_);
}

void CoverageFile::report(RunSummary& summary) const {
    summary.reachableCells = coverage_->reachableCells();
    summary.reachableSeenShare = coverage_->reachableSeenShare();
    summary.stepsToShare = stepsToShare_;
}

void CoverageFile::reportRobots(const RobotWorld& world, RunSummary& summary) const {
    for (std::size_t k = 0; k < summary.robots.size(); ++k)
        summary.robots[k].reachableSeenShare = coverage_->reachableSeenShareBy(world, int(k));
    const long long seen = coverage_->reachableSeen();
    summary.overlap =
        seen > 0 ? double(coverage_->reachableSeenByEach(world)) / double(seen) - 1.0 : 0.0;
}
