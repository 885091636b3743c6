/*
 * Gathers every robot's wheel keys for a step from drive files, a controller for each robot or one
 * program for the team. readRunDrives comes first, and its RunDrives must outlive RobotKeys, whose
 * sources are given plain pointers to the timelines it owns. Then launch starts the programs,
 * keysFor is called for a step until it returns KEYS, and stop ends the programs. What is still
 * awaited is kept between calls, so a call after WAITING goes on where the last one left off.
 */
#include "session/robot_keys.h"

#include <algorithm>

#include "image/printable_text.h"
#include "session/realism_options.h"
#include "world/robot_world.h"

namespace {

// The one given for all of `robots`, or robot k + 1's own.
template <class T>
const T& oneOrEach(const std::vector<T>& given, int k) {
    // `given` must hold one entry or one for each robot, which checkRunChoices sees to for drives
    // and controllers. With one file for three robots, k = 2 reads entry 0.
    return given[given.size() == 1 ? 0 : std::size_t(k)];
}

// A team's record drives the team it was made by, given alone.
std::string checkTeamRecord(const DriveTimeline& timeline, const std::string& path,
                            const RunChoices& choices) {
    // A count of 0 marks a file that is no team's record; it may drive any robot.
    if (timeline.robots == 0) return "";
    const std::string record =
        printableName(path) + ": a team's record of " + countOfRobots(timeline.robots);
    if (timeline.robots != choices.robots)
        return record + ", replayed with " + countOfRobots(choices.robots) +
               ": a replay needs the team of its record (--robots " +
               std::to_string(timeline.robots) + ")";
    if (choices.drivePaths.size() > 1)
        return record + " drives the whole team: give it as the one --drive";
    return "";
}

}  // namespace

std::string readRunDrives(const RunChoices& choices, RunDrives& drives) {
    drives = RunDrives{};
    for (const std::string& path : choices.drivePaths) {
        // Each timeline has its own allocation, so its address stays the same when `files` grows
        // or is moved, and the pointers in `robots` stay good.
        drives.files.push_back(std::make_unique<DriveTimeline>());
        DriveTimeline& timeline = *drives.files.back();
        std::string problem = readDriveFile(path, timeline);
        if (problem.empty())
            problem = checkReplaySettings(timeline, path, choices.realism, choices.seed);
        if (problem.empty()) problem = checkTeamRecord(timeline, path, choices);
        if (!problem.empty()) return problem;
        drives.endStep = std::max(drives.endStep, timeline.endStep);
        if (!timeline.endWarning.empty()) drives.warnings.push_back(timeline.endWarning);
    }
    // Without drive files `robots` stays empty, which the constructor takes as no timeline for any
    // robot.
    for (int k = 0; k < choices.robots && !drives.files.empty(); ++k)
        drives.robots.push_back(oneOrEach(drives.files, k).get());
    return "";
}

RobotKeys::RobotKeys(const RunChoices& choices, const RunDrives& drives)
    : robots_(choices.robots), waiting_(std::size_t(choices.robots)) {
    const bool team = robots_ > 1;
    for (int k = 0; k < robots_; ++k)
        sources_.push_back(std::make_unique<StepKeys>(
            KeySource{
                drives.robots.empty() ? nullptr : drives.robots[std::size_t(k)],
                choices.controllers.empty() ? std::string() : oneOrEach(choices.controllers, k),
                choices.exchangeEvery, choices.answerTimeout},
            team ? teamEnvironment(k, robots_) : std::vector<std::string>(), k));
    if (!choices.teamController.empty())
        team_ = std::make_unique<TeamKeys>(choices.teamController, choices.exchangeEvery,
                                           choices.answerTimeout);
}

namespace {

// Names the robot only in a team: k = 1 of 3 gives "robot 2: " before the fault, a lone robot the
// bare fault.
std::string saidOf(int k, int robots, const std::string& fault) {
    return robots > 1 ? "robot " + std::to_string(k + 1) + ": " + fault : fault;
}

}  // namespace

std::string RobotKeys::launch() {
    if (team_) return team_->start(robots_);
    for (int k = 0; k < robots_; ++k) {
        const std::string problem = sources_[std::size_t(k)]->launchController();
        if (!problem.empty()) return saidOf(k, robots_, problem);
    }
    return "";
}

StepKeys::Outcome RobotKeys::keysFor(const RobotWorld& world, long long n, const Contact* contacts,
                                     DriveKeys* keys, std::string& fault, double wait) {
    // Only the first call for a step marks everyone as awaited. Later calls for the same step keep
    // the marks, so a robot whose keys have come is not asked again.
    if (step_ != n) {
        step_ = n;
        teamWaiting_ = team_ != nullptr;
        std::fill(waiting_.begin(), waiting_.end(), true);
    }
    // Made once and shared by all the waits below, so that they draw on one allowance: if the
    // first of them uses 1.5 of 2 seconds, 0.5 is left for the rest.
    const WaitBound bound(wait);
    if (teamWaiting_) {
        const StepKeys::Outcome outcome =
            team_->keysFor(world, n, contacts, keys, fault, bound.left());
        if (outcome != StepKeys::Outcome::KEYS) return outcome;
        teamWaiting_ = false;
    }
    // The first pass waits 0 seconds and gets every controller's question out; the second waits
    // for the answers. With the second pass alone, robot 2's controller would be asked only once
    // robot 1's had answered or the time had run out.
    for (const bool bounded : {false, true})
        for (int k = 0; k < robots_; ++k) {
            const std::size_t at = std::size_t(k);
            if (!waiting_[at]) continue;
            std::string what;
            const StepKeys::Outcome outcome = sources_[at]->keysFor(
                world, n, contacts[at].any(), keys[at], what, bounded ? bound.left() : 0.0);
            if (outcome == StepKeys::Outcome::FAULT) fault = saidOf(k, robots_, what);
            if (outcome == StepKeys::Outcome::FAULT || outcome == StepKeys::Outcome::INTERRUPTED)
                return outcome;
            // Robots whose keys have come drop out, here and in the second pass.
            waiting_[at] = outcome == StepKeys::Outcome::WAITING;
        }
    if (std::find(waiting_.begin(), waiting_.end(), true) != waiting_.end())
        return StepKeys::Outcome::WAITING;
    // Forgets the finished step, so that the next call starts a new gathering, even for the same
    // number.
    step_ = -1;
    return StepKeys::Outcome::KEYS;
}

void RobotKeys::stop(double grace) {
    if (team_) team_->stop(grace);
    for (const std::unique_ptr<StepKeys>& source : sources_) source->stop(grace);
}
