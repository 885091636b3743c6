#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/coverage_file.h"
#include "session/drive_record.h"
#include "session/output_folder.h"
#include "session/run_outputs.h"
#include "session/track_outputs.h"
#include "world/drive_keys.h"
#include "world/start_pose.h"
#include "world/vec3.h"

struct Contact;
struct RobotWorld;

// Where a run's record and outputs go, each empty for none.
struct RecorderPaths {
    std::string record;  // the keys of the steps, kept as a drive file
    // The drive files the run replays, which the record may not overwrite.
    std::vector<std::string> replayed;
    std::string outDir;    // the output folder
    std::string settings;  // the noise and walls options given (realismArguments), for the record
};

// What a run leaves, the same in every program: the record of its keys and the outputs, opened
// before the first step (so that what cannot be written refuses the run before it starts), kept
// step by step, and finished at the end whatever ended the run.
class RunRecorder {
  public:
    // `steps`: how many steps the run goes, TrackLayer::UNKNOWN_STEPS when only its end tells;
    // `robots`: the team's size.
    RunRecorder(const RecorderPaths& paths, long long steps, int robots = 1);
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // Opens the record, then the output folder and the outputs written as the run goes. Returns
    // an empty string, or why the run is refused ("can't write the record: NAME: why" or "can't
    // write the outputs: ..."), with nothing left opened.
    std::string open();
    // Takes back what open made, for a run that ends before its first step.
    void abandon();
    // The robot at `start` (drawn from `seed` when random), before the first step, with the noise
    // and walls options `realism`; the reachable cells are counted from there. Before or after
    // open.
    void begin(const RobotWorld& world, const StartPose& start, std::uint64_t seed,
               const RealismChoice& realism);
    // The same for a team, robot k + 1 at starts[k].
    void begin(const RobotWorld& world, const std::vector<StartPose>& starts, std::uint64_t seed,
               const RealismChoice& realism);
    // Step n has run with `keys` held; `collided` says whether it collided.
    void step(const RobotWorld& world, long long n, DriveKeys keys, bool collided);
    // Step n of a team has run, robot k + 1 with keys[k] held, meeting contacts[k].
    void step(const RobotWorld& world, long long n, const DriveKeys* keys, const Contact* contacts);
    // The run's end after `steps` steps and `wallSeconds` of wall time, `ended` saying what ended
    // it ("completed", or what ended it early): the record's last line, every output written and
    // put in place, and the summary's lines on standard output. Returns what could not be
    // written, each as the program says it: "can't write the outputs: PLACE: why", then "can't
    // write the record: NAME: why".
    std::vector<std::string> finish(const RobotWorld& world, long long steps, double wallSeconds,
                                    const std::string& ended);

  private:
    RecorderPaths paths_;
    long long steps_;
    int robots_;
    DriveRecord record_;
    OutputFolder folder_;
    TrackFile track_;
    CoverageFile coverage_;
    std::unique_ptr<TrackLayer> layer_;
    RunSummary summary_;
};
