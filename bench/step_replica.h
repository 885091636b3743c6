#pragma once

#include <cstdint>
#include <vector>

#include "world/drive_keys.h"
#include "world/robot_world.h"

// Where one sample of a step touches memory: its grid cell and the byte of the map it reads.
struct SampleSite {
    std::uint32_t cell;
    std::uint32_t mapByte;
};

// What one step sampled.
struct StepSamples {
    long fanSamples = 0;            // sensor fan samples, off-map ones included
    long axleSamples = 0;           // axle sweep samples, off-map ones included
    long offMap = 0;                // samples that read no map byte and write no cell
    std::vector<SampleSite> sites;  // every on-map sample, in the order the step takes them

    long samples() const { return fanSamples + axleSamples; }
};

// One step of `world` as RobotWorld::advance takes it, written out again with every loop open so
// that each sample can be recorded. It goes through the world's own cell mapping, obstacle lookup
// and marking, and leaves the world in the state advance would, which the benchmarks check
// against the real step before they trust the record. Prints no collision message.
void replicaAdvance(RobotWorld& world, double dt, DriveKeys keys, StepSamples& out);
