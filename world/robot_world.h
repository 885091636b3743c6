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
#include "world/robot.h"
#include "world/sensor_fan.h"
#include "world/sensor_image.h"
#include "world/team_view.h"
#include "world/vec3.h"

class TeamThreads;

// The most robots a world holds, and the most memory its team's layers may take.
constexpr int MAX_ROBOTS = 256;
constexpr std::size_t MAX_TEAM_BYTES = std::size_t(1) << 31;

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

// What one robot's step met: a blocked cell or the map's edge, another robot's axle.
struct Contact {
    bool wall = false;
    bool robot = false;
    bool any() const { return wall || robot; }
};

// Everything the simulation knows: the obstacle map, the learnt grid, the texture bytes made
// from both (display/map_texture.h composes them), the world's edge length, its clock and its
// robots. The world is its first robot, robot 1 (the fields of Robot); a team's others follow in
// `others`, and all of them learn into the one grid.
struct RobotWorld : Robot {
    SensorImage map;
    int width;
    int height;
    MarkGrid known;
    std::vector<std::uint8_t> texture;
    float size;  // WORLD_SIZE, the edge the cell geometry of MapView is built for
    double time;
    // The map's blue bytes in the learnt grid's order (bottom row first, no gaps), all of the map
    // the simulation reads (MapView) and what the texture shows while the map blinks in: a third
    // of the pixels' bytes, in the order the marks lie. The map never changes.
    std::vector<std::uint8_t> blueBytes;
    // Robots 2 to N of a team, robot k + 1 at index k - 1: empty for a robot alone.
    std::vector<Robot> others;
    // The robots layer (team_view.h), one entry a grid cell, and a bit a cell whether it is
    // covered; empty for a robot alone.
    std::vector<std::uint16_t> robotCells;
    std::vector<std::uint8_t> coveredBits;
    // For each robot, one bit a grid cell: whether that robot marked the cell free or track, in
    // rows of seenStride bytes, robot 1's first; empty for a robot alone.
    std::vector<std::uint8_t> seenBits;
    std::size_t seenStride = 0;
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

    // How many robots the world holds, 1 to MAX_ROBOTS, and robot k + 1.
    int robotCount() const { return 1 + int(others.size()); }
    Robot& robot(int k) { return k == 0 ? *this : others[std::size_t(k) - 1]; }
    const Robot& robot(int k) const { return k == 0 ? *this : others[std::size_t(k) - 1]; }
    // Makes the world hold `count` robots, robots 2 to `count` at the default pose (where robot 1
    // is built), with the team's layers made, or dropped for one robot. Before the first step,
    // before the robots are placed.
    void setRobotCount(int count);
    // Empty, or why a team of `count` robots cannot be held on this map: the layers that keep
    // which robot saw what would take more than MAX_TEAM_BYTES.
    std::string teamProblem(int count) const;
    // The cells robot k + 1 marked free or track (its row of seenBits); null for a robot alone.
    const std::uint8_t* seenBy(int k) const {
        return seenBits.empty() ? nullptr : seenBits.data() + std::size_t(k) * seenStride;
    }

    // One simulation step (step.cpp) of `dt` seconds, STEP_SECONDS in every program, of a world
    // with one robot, with `keys` held: drive, sensor fan, axle sweep and collision response.
    // Returns whether the axle collided; draws and prints nothing.
    bool advance(double dt, DriveKeys keys);
    // One step of every robot, robot k + 1 with keys[k] held, its contacts into contacts[k].
    // Every robot drives, then the robots layer is stamped with the cells their axles passed in
    // the drive (robots that touch there collide), then each robot senses and sweeps its axle
    // against the map and the layer: what a robot meets of the others is where they went in this
    // step's drive, and the grid's writes only raise marks, so the result is the same in any
    // order of the robots, and the same bytes whether `threads` (null: this thread alone) senses
    // them side by side or not. Robot k + 1 draws its noise and slip as robot index k.
    void advanceTeam(double dt, const DriveKeys* keys, Contact* contacts,
                     TeamThreads* threads = nullptr);
    // Robot 1's sweeps, as its step makes them in a world of one robot.
    void sweepSensors(Vec2 origin, Vec2 forwardDirection, Vec2 axleDirection);
    // Returns whether the axle proper touches a blocked cell or leaves the map.
    bool sweepAxle(Vec2 leftWheelPoint, Vec2 movedAxle);
    // The same test, marking nothing.
    bool axleTouches(Vec2 leftWheelPoint, Vec2 movedAxle) const;

    // What robot k + 1's controller is told after the last step: the ranges and the wheels with
    // their noise (realism.cpp), or the world's own where that noise is off.
    const std::array<double, FAN_RAY_COUNT>& toldRanges(int k = 0) const {
        return realism.rangeNoise() ? robot(k).toldRanges : robot(k).rayRanges;
    }
    Vec3 toldLeftWheel(int k = 0) const {
        return toldOdometry() ? robot(k).toldWheels[0] : robot(k).leftWheel;
    }
    Vec3 toldRightWheel(int k = 0) const {
        return toldOdometry() ? robot(k).toldWheels[1] : robot(k).rightWheel;
    }

    // What robot k + 1's sweeps see of the team; nothing for a robot alone.
    TeamView teamView(int k);

  private:
    friend class TeamThreads;

    // The cells of a robot's axle proper at one pose of its wheels (their x and y), found once,
    // a cell once for each run of samples in it, and whether a sample lay off the map.
    struct PoseCells {
        Vec2 left;
        Vec2 right;
        bool found = false;
        bool offMap = false;
        std::vector<std::size_t> cells;
        bool at(Vec2 l, Vec2 r) const {
            return found && l.x == left.x && l.y == left.y && r.x == right.x && r.y == right.y;
        }
    };

    // Where a team's robot began the step under way, the heading it drove by (that of the pose
    // it began in) and what its move met before it senses.
    struct TeamMove {
        Vec3 left;
        Vec3 right;
        Vec2 forward;
        Vec2 axle;
        Contact contact;
        // The cells its axle proper passed from where it began to where it stands, a cell once
        // for each run of samples in it within a pose.
        std::vector<std::size_t> cells;
        // The cells of the axle proper at the last two poses its steps ended in, found once:
        // a step begins where the last one ended, and a robot that stands still ends there too.
        PoseCells poses[2];
    };

    // Robot k + 1's drive, as advanceTeam's robots drive side by side: with its slip, put back
    // where it began if walls hold and its axle touches an obstacle where it moved, and the
    // cells its axle passed found.
    void moveRobot(int k);
    // The cells robot k + 1's axle proper passed, from where it began the step (teamMoves_) to
    // where it stands, into its TeamMove.
    void findRobotCells(int k);
    // Clears the robots layer of the last step and stamps into it every robot's cells;
    // contacts[k] says whether robot k + 1's cells met another's.
    void stampRobots(Contact* contacts);
    // Walls that hold: puts back each robot that met another in the stamped layer, and stamps
    // the layer again where the robots stand.
    void holdAtRobots(Contact* contacts);
    // Robot k + 1's sensor fan and axle sweep after its drive, and the collision response, as
    // advanceTeam's robots are sensed side by side: its marks through its ledger.
    void senseRobot(int k);
    // Robot k + 1's sensor fan and axle sweep after its drive, with the heading it drove from,
    // and the collision response, for its wall contact and `contact`'s robot contact.
    Contact sense(Robot& robot, TeamView team, Contact contact, Vec2 forwardDirection,
                  Vec2 axleDirection, const PoseCells* proper);
    void sweepSensors(Robot& robot, TeamView team, Vec2 origin, Vec2 forwardDirection,
                      Vec2 axleDirection);
    // `proper`: the cells of the axle proper at this pose, found already; null: sample them.
    Contact sweepAxle(TeamView team, Vec2 leftWheelPoint, Vec2 movedAxle, const PoseCells* proper);

    // A team's step under way: its length and keys, each robot's move and ledger.
    double teamStepSeconds_ = 0.0;
    const DriveKeys* teamKeys_ = nullptr;
    std::vector<TeamMove> teamMoves_;
    std::vector<MarkLedger> ledgers_;
    // The cells stampRobots stamped, to clear.
    std::vector<std::size_t> stamped_;

    bool toldOdometry() const { return realism.odometryNoise() && stepCount > 0; }
    // Each wheel's advance of robot k + 1 this step is scaled by these (slip's draws).
    void slipFactors(int k, double& left, double& right) const;
    // Draws this step's noise on robot k + 1's readings, its wheels having moved from where they
    // were.
    void tellReadings(int k, const Vec3& leftBefore, const Vec3& rightBefore);
};
