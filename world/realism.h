#pragma once

// What makes the world less than perfect, each off unless asked for: noise on what the robot's
// controller is told (its ranges and its wheels' positions), wheels that slip, and walls that hold
// the robot back instead of letting it creep through. Noise changes only the readings, never the
// world or what it learns; slip and walls that hold change the step itself. Every draw is a
// StepDraws of (seed, step, robot, index).

#include <cstdint>
#include <string>

// What a step does when the axle touches an obstacle or leaves the map: SPEC zeroes the speeds
// and leaves the wheels where the move took them; HOLD undoes the move as well.
enum class WallMode { SPEC, HOLD };

struct Realism {
    double rangeSigma = 0.0;         // world units of Gaussian noise on every reported range
    double rangeProportional = 0.0;  // x range x a uniform in [-1, 1), added to it
    double odometrySigma = 0.0;      // the reported wheels' drift, a random walk: per unit driven
    double slipSigma = 0.0;          // each wheel's advance scaled by 1 + a Gaussian of this
    WallMode walls = WallMode::SPEC;
    std::uint64_t seed = 1;  // the run's seed, which every draw is keyed by

    bool rangeNoise() const { return rangeSigma > 0.0 || rangeProportional > 0.0; }
    bool odometryNoise() const { return odometrySigma > 0.0; }
    // Whether any draw is made: only then does the seed matter.
    bool draws() const { return rangeNoise() || odometryNoise() || slipSigma > 0.0; }
    bool operator==(const Realism& other) const;
    bool operator!=(const Realism& other) const { return !(*this == other); }
};

// The bounds of each setting, the same for every program.
constexpr double MAX_RANGE_SIGMA = 0.2;
constexpr double MAX_RANGE_PROPORTIONAL = 1.0;
constexpr double MAX_ODOMETRY_SIGMA = 1.0;
constexpr double MAX_SLIP_SIGMA = 1.0;

// Empty when `value` lies in [0, max] (NaN does not), else the range it must lie in ("from 0 to
// 0.2"), for a message that names the setting and the value.
std::string outsideRange(double value, double max);

// The walls' modes by name: "spec" and "hold". Returns whether `name` is one.
bool wallModeOf(const std::string& name, WallMode& mode);
const char* wallModeName(WallMode mode);
