/*
 * Follows one run from start to end, passing each step to the key record, the track, the track
 * layer and the coverage, and adding up collisions in summary_. The calls go open, begin, one step
 * for each simulated step, then finish; abandon drops what open started. With an empty outDir no
 * folder is written and no closing lines are printed, but collisions are still counted.
 */
#include "session/run_recorder.h"

#include <cstdio>

#include "session/output_files.h"
#include "world/robot_world.h"

RunRecorder::RunRecorder(const RecorderPaths& paths, long long steps, int robots)
    : paths_(paths), steps_(steps), robots_(robots), track_(robots), coverage_(robots) {}

std::string RunRecorder::open() {
    if (!paths_.record.empty()) {
        const std::string problem =
            record_.open(paths_.record, paths_.replayed, paths_.settings, robots_);
        if (!problem.empty()) return "can't write the record: " + problem;
    }
    if (!paths_.outDir.empty()) {
        const std::string problem = openRunOutputs(paths_.outDir, folder_, track_, coverage_);
        if (!problem.empty()) {
            // The record was opened first, so it is dropped here; a failed open leaves no record
            // under way.
            record_.discard();
            return "can't write the outputs: " + problem;
        }
    }
    return "";
}

void RunRecorder::abandon() {
    record_.discard();
    if (!paths_.outDir.empty()) abandonRunOutputs(folder_, track_);
}

void RunRecorder::begin(const RobotWorld& world, const StartPose& start, std::uint64_t seed,
                        const RealismChoice& realism) {
    summary_.start = start;
    summary_.seed = seed;
    summary_.realism = realism;
    // Made even without an output folder. step and finish dereference it when there is one, so
    // begin has to come before them.
    layer_ = std::make_unique<TrackLayer>(world.width, world.height, steps_);
    if (!paths_.outDir.empty()) coverage_.begin(world);
}

void RunRecorder::begin(const RobotWorld& world, const std::vector<StartPose>& starts,
                        std::uint64_t seed, const RealismChoice& realism) {
    // At least one start is needed. A single one leaves summary_.robots empty, which is how step
    // and the reports recognise a robot alone; three starts give three entries.
    begin(world, starts[0], seed, realism);
    if (starts.size() < 2) return;
    for (const StartPose& start : starts) summary_.robots.push_back({start, 0, 0, 0.0, 0.0});
}

void RunRecorder::step(const RobotWorld& world, long long n, const DriveKeys* keys,
                       const Contact* contacts) {
    if (summary_.robots.empty()) {
        // Only the first element of each array is read for a robot alone; a team needs one contact
        // for each robot, in the order of the starts.
        step(world, n, keys[0], contacts[0].any());
        return;
    }
    for (std::size_t k = 0; k < summary_.robots.size(); ++k) {
        const Robot& robot = world.robot(int(k));
        const bool collided = contacts[k].any();
        RobotSummary& counts = summary_.robots[k];
        // Adds 0 or 1 for each robot, so two robots colliding in the same step raise the team's
        // total by 2.
        summary_.collisions += collided;
        counts.wallCollisions += contacts[k].wall;
        counts.robotCollisions += contacts[k].robot;
        // Skips just the track and the layer; the counts above are kept with or without a folder.
        if (paths_.outDir.empty()) continue;
        track_.add(robot, n, collided, int(k));
        layer_->add(world, n, collided, int(k));
    }
    // Coverage and keys are taken once a step, after the loop, not once for each robot.
    if (!paths_.outDir.empty()) coverage_.add(world, n);
    record_.add(n, keys);
}

void RunRecorder::step(const RobotWorld& world, long long n, DriveKeys keys, bool collided) {
    summary_.collisions += collided;
    if (!paths_.outDir.empty()) {
        track_.add(world, n, collided);
        layer_->add(world, n, collided);
        coverage_.add(world, n);
    }
    record_.add(n, keys);
}

std::vector<std::string> RunRecorder::finish(const RobotWorld& world, long long steps,
                                             double wallSeconds, const std::string& ended) {
    record_.finish(steps);
    summary_.steps = steps;
    summary_.wallSeconds = wallSeconds;
    summary_.ended = ended;
    std::vector<std::string> problems;
    if (!paths_.outDir.empty()) {
        // The counts must be in summary_ before writeRunOutputs receives it, as that call is given
        // the summary to write.
        countMarks(world, summary_);
        coverage_.report(world, summary_);
        for (const std::string& why :
             writeRunOutputs(folder_, track_, coverage_, *layer_, world, summary_))
            problems.push_back("can't write the outputs: " + why);
        // Printed even when writing the outputs failed; the problems go back to the caller
        // separately.
        std::fputs(summaryText(summary_, paths_.outDir).c_str(), stdout);
    }
    // Checked whatever became of the folder, so one failure does not hide the other. An empty list
    // means that neither reported a problem.
    if (!record_.problem().empty())
        problems.push_back("can't write the record: " + record_.problem());
    return problems;
}
