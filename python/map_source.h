#pragma once

#include <memory>
#include <string>

#include "world/robot_world.h"

// A map loaded as robotnav-headless loads it: an image in any of the map formats, or with
// `occupancy` an occupancy image or map-server YAML file converted with unknown cells blocked.
struct MapLoad {
    std::unique_ptr<SensorImage> map;  // null when it could not be had
    std::string problem;               // the runner's message when it could not ("can't load ...")
    int systemError = 0;               // the errno behind a reason of the system's, 0 for any other
    bool namedInReason = false;        // the reason names the file at fault, perhaps another one
    std::string notice;                // what the runner would say on stderr about a loaded map
};

MapLoad loadMap(const std::string& path, bool occupancy);

// A map of its own for one more world, the pixels copied.
std::unique_ptr<SensorImage> copyMap(const SensorImage& map);

// A fresh world around a copy of `map`, as a run begins.
std::unique_ptr<RobotWorld> freshWorld(const SensorImage& map);

// An independent copy of `world` as it stands, its map copied: the same steps lead both to the
// same states to the bit.
std::unique_ptr<RobotWorld> copyWorld(const RobotWorld& world);
