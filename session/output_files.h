#pragma once

#include <string>
#include <vector>

#include "session/coverage_file.h"
#include "session/output_folder.h"
#include "session/run_outputs.h"
#include "session/track_outputs.h"

struct RobotWorld;

// A run's outputs, the same in every program: the folder is locked and track.csv and coverage.csv
// begun before the first step, so that a folder that cannot be written is refused at the start; at
// the end every output is written, whatever ended the run, and put in place when whole.

// Opens `outDir` into `folder` and starts `track` and `coverage` in it. Returns an empty string,
// or what is wrong (without "can't write the outputs: ").
std::string openRunOutputs(const std::string& outDir, OutputFolder& folder, TrackFile& track,
                           CoverageFile& coverage);

// Takes back what openRunOutputs began, for a run that ends before its first step: track.csv and
// coverage.csv are removed unfinished, and nothing is put in place.
void abandonRunOutputs(OutputFolder& folder, TrackFile& track);

// Closes `track` and `coverage` (its row of the end after summary.steps) and writes learnt.png,
// overlay.png and summary.json beside them, then puts them all in place
// (OutputFolder::publish). Returns what publish returns: each output missing, why.
std::vector<std::string> writeRunOutputs(OutputFolder& folder, TrackFile& track,
                                         CoverageFile& coverage, const TrackLayer& layer,
                                         const RobotWorld& world, const RunSummary& summary);
