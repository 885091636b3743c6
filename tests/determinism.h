#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/held_keys.h"
#include "world/robot_world.h"

// A fixed drive and one number for where it leaves the world: the learnt grid, the wheels' bits
// and the speeds, hashed with 64-bit FNV-1a. Any change to the step's arithmetic, to the order of
// its roundings or to the marking shows as a different number.

// One leg of the drive: `keys` held (a word of u, j, o, l; "-" for none) for `steps` steps.
struct DriveLeg {
    const char* keys;
    int steps;
};

// Ahead through rooms and walls, turns either way on the spot, arcs, backing and coasting:
// 4000 steps in all from the starting pose.
inline const std::vector<DriveLeg>& driveTimeline() {
    static const std::vector<DriveLeg> legs = {
        {"uo", 600}, {"ul", 120}, {"uo", 500}, {"-", 60},  {"jo", 200}, {"u", 300},
        {"jl", 250}, {"o", 350},  {"uo", 400}, {"ul", 90}, {"uo", 450}, {"uj", 40},
        {"jo", 140}, {"uo", 300}, {"l", 80},   {"-", 120},
    };
    return legs;
}

class Fnv1a {
  public:
    void add(const void* data, std::size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= bytes[i];
            hash_ *= 0x100000001b3ULL;
        }
    }
    template <class T>
    void addBits(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        add(bytes, sizeof(T));
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

inline std::uint64_t worldStateHash(const RobotWorld& world) {
    Fnv1a hash;
    hash.add(world.known.cells.data(), world.known.cells.size());
    for (const Vec3* wheel : {&world.leftWheel, &world.rightWheel}) {
        hash.addBits(wheel->x);
        hash.addBits(wheel->y);
        hash.addBits(wheel->z);
    }
    hash.addBits(world.leftSpeed);
    hash.addBits(world.rightSpeed);
    return hash.value();
}

// Drives `world` along the whole timeline, counting the steps that collided into `collisions`;
// returns the hash of where it ends.
inline std::uint64_t driveTimelineHash(RobotWorld& world, int& collisions) {
    collisions = 0;
    for (const DriveLeg& leg : driveTimeline()) {
        const DriveKeys keys = heldDriveKeys(leg.keys);
        for (int i = 0; i < leg.steps; ++i) collisions += world.advance(STEP_SECONDS, keys);
    }
    return worldStateHash(world);
}
