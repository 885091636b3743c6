#pragma once

// --range-noise, --odometry-noise, --slip and --walls as every program reads them, and how a run
// keeps them: in its record's first line and in the replay's check of it (summary.json's members
// for them are run_folder_format.h's).

#include <cstdint>
#include <string>

#include "world/realism.h"

struct DriveTimeline;

// The settings asked for, and which of them the command line gave: only those given are written
// into the outputs, so that a run without them leaves the bytes it always did.
struct RealismChoice {
    Realism settings;
    bool noiseGiven = false;  // --range-noise, --odometry-noise or --slip
    bool wallsGiven = false;
};

// The options' names, each of which takes a value.
constexpr const char* REALISM_OPTION_NAMES[] = {"--range-noise", "--odometry-noise", "--slip",
                                                "--walls"};
// Whether `name` ("--slip", ...) is one of them.
bool isRealismOption(const std::string& name);
// Reads the value of the option `name`, one of isRealismOption's. Returns empty, or what is wrong
// with the range the value must lie in.
std::string readRealismOption(const std::string& name, const std::string& value,
                              RealismChoice& choice);

// The options' lines in both programs' --help.
extern const char* const REALISM_USAGE;

// The settings a world takes: those chosen, every draw keyed by `seed`.
Realism worldRealism(const RealismChoice& choice, std::uint64_t seed);

// The options given, as the command line takes them ("--range-noise 0.01,0.1 --walls hold"), and
// --seed when anything is drawn; empty when none was given.
std::string realismArguments(const RealismChoice& choice, std::uint64_t seed);

// What a record's first line says after its header: "# time keys; recorded with " and the
// arguments, when any were given.
std::string recordHeader(const std::string& arguments);

// A replay's check: a drive file whose first line says the settings it was recorded with must be
// run with the same ones. Returns empty, or "NAME: recorded with ..., replayed with ...".
std::string checkReplaySettings(const DriveTimeline& timeline, const std::string& name,
                                const RealismChoice& choice, std::uint64_t seed);
