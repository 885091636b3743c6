#pragma once

// The simulation, with no window, no GL and no keyboard: the world record below, which every
// program builds around a map. Its step, RobotWorld::advance, is step.cpp (drive, sensor fan, axle
// sweep, collision); the fan is sensors.cpp with its geometry and the plain ray in sensor_fan.h
// (sensor_ray_wide.cpp the same ray several samples at a time); the axle sweep axle.cpp; the
// keys a step holds drive_keys.h; the cell geometry and the blocked rule map_view.h; the marks
// and their ground greys marks.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/drive_keys.h"
#include "world/map_view.h"
#include "world/mark_grid.h"
#include "world/marks.h"
#include "world/realism.h"
#include "world/sensor_fan.h"
#include "world/sensor_image.h"
#include "world/vec3.h"

// The simulation advances in steps of a hundredth of a second.
constexpr int STEPS_PER_SECOND = 100;
// A step's length as the frame loop adds it to its float clock and hands it to advance: the float
// nearest 0.01, widened to double by the call. Every program steps by it.
constexpr float STEP_SECONDS = 1.0f / STEPS_PER_SECOND;
// Step n begins at n x SECONDS_PER_STEP: the double nearest 0.01, in which the runner counts
// simulated time (not the length a step takes, the float above).
constexpr double SECONDS_PER_STEP = 1.0 / STEPS_PER_SECOND;
// The simulated time at the end of `steps` steps, in seconds with two decimals, as every file and
// line of a run writes it.
std::string simulatedTime(long long steps);
// Simulated seconds per second of wall time after `steps` steps; 0 before any time has passed.
double realtimeFactor(long long steps, double wallSeconds);
// The factor as a line says it: whole from 1 on ("234"), with two digits below ("0.37"), so that
// a run slower than real time does not say 0.
std::string realtimeFactorText(long long steps, double wallSeconds);

// The length the step pulls the axle to, between the wheels, from the 0.06 a start gives it:
// within three steps of standing still, symmetrically about its midpoint.
constexpr double AXLE_LENGTH = 0.1;
// The axle sweep (axle.cpp) samples the axle from AXLE_SWEEP_FIRST to AXLE_SWEEP_BOUND of its
// length from the left wheel: the axle proper from 0 to 1, and beyond both wheels the cells it
// sees.
constexpr float AXLE_SWEEP_FIRST = -0.2f;
constexpr double AXLE_SWEEP_BOUND = 1.2;

// Everything the simulation knows: the obstacle map, the learnt grid, the texture bytes made
// from both (display/map_texture.h composes them), the world's edge length, its clock and the
// robot's two wheels.
struct RobotWorld {
    SensorImage map;
    int width;
    int height;
    MarkGrid known;
    std::vector<std::uint8_t> texture;
    float size;  // WORLD_SIZE, the edge the cell geometry of MapView is built for
    double time;
    Vec3 leftWheel;
    Vec3 rightWheel;
    float leftSpeed;
    float rightSpeed;
    // The map's blue bytes in the learnt grid's order (bottom row first, no gaps), all of the map
    // the simulation reads (MapView) and what the texture shows while the map blinks in: a third
    // of the pixels' bytes, in the order the marks lie. The map never changes.
    std::vector<std::uint8_t> blueBytes;
    // Where each ray of the last sensor fan ended, in world units from the axle's midpoint, first
    // ray on the left wheel's side, each next one further to the right: the distance of the
    // sample at which its obstacle sum ran over, or the full range 0.2 where it saw nothing.
    std::array<double, FAN_RAY_COUNT> rayRanges{};
    // Noise, slip and the walls' mode (realism.h), set before the first step; all off by default.
    Realism realism;
    // Steps advanced so far: the step every draw of the next one is keyed by.
    std::uint64_t stepCount = 0;

    // The map file the simulator starts from, in the working directory.
    static constexpr const char* MAP_FILE = "sensors.jpg";

    // Loads "sensors.jpg" from the working directory (or aborts with the load-failure message)
    // and prints the 60 by 60 map picture on standard output.
    RobotWorld();
    // Builds the world around a map already loaded; prints nothing.
    explicit RobotWorld(SensorImage loaded);
    // A copy is a world of its own, its map and learnt grid included, that steps as this one
    // would.
    RobotWorld(const RobotWorld&) = default;
    RobotWorld(RobotWorld&&) = default;

    // The blue component of pixel (x, y) scaled to [0, 1]; 1.0 anywhere off the image.
    double obstacleValue(int x, int y) const;
    // The map and the cell geometry for the sweeps' inner loops.
    MapView view() const { return {blueBytes.data(), width, height}; }

    // The 60 lines of 60 characters ("X" blocked, blank free), picture row 0 at the image bottom.
    std::string mapPicture() const;
    void printMapPicture() const;

    // The axle's midpoint, from which the sensor fan looks out.
    Vec2 axleMidpoint() const {
        return {float((double(leftWheel.x) + rightWheel.x) * 0.5),
                float((double(leftWheel.y) + rightWheel.y) * 0.5)};
    }

    // One simulation step (step.cpp) of `dt` seconds, STEP_SECONDS in every program, with `keys`
    // held: drive, sensor fan, axle sweep and collision response. Returns whether the axle
    // collided; draws and prints nothing.
    bool advance(double dt, DriveKeys keys);
    void sweepSensors(Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection);
    // Returns whether the axle proper touches a blocked cell or leaves the map.
    bool sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle);
    // The same test, marking nothing.
    bool axleTouches(Vec2 leftWheelPoint, Vec2 movedAxle) const;

    // What a controller is told after the last step: the ranges and the wheels with their noise
    // (realism.cpp), or the world's own where that noise is off.
    const std::array<double, FAN_RAY_COUNT>& toldRanges() const {
        return realism.rangeNoise() ? toldRanges_ : rayRanges;
    }
    Vec3 toldLeftWheel() const { return toldOdometry() ? toldWheels_[0] : leftWheel; }
    Vec3 toldRightWheel() const { return toldOdometry() ? toldWheels_[1] : rightWheel; }

  private:
    bool toldOdometry() const { return realism.odometryNoise() && stepCount > 0; }
    // Each wheel's advance this step is scaled by these (slip's draws).
    void slipFactors(double& left, double& right) const;
    // Draws this step's noise on the readings, the wheels having moved from where they were.
    void tellReadings(const Vec3& leftBefore, const Vec3& rightBefore);

    std::array<double, FAN_RAY_COUNT> toldRanges_{};
    Vec3 toldWheels_[2];
    double drift_[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // each wheel's odometry error, x and y
};
