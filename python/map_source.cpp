/*
 * Loads a map from either kind of source into one SensorImage, and makes the copies that let
 * worlds be changed independently. Failures come back as text in MapLoad with a null map instead
 * of being thrown, and a map that loads may still carry a notice.
 */
#include "python/map_source.h"

#include <utility>

#include "image/map_decoder.h"
#include "image/printable_text.h"
#include "occupancy/occupancy_map.h"

MapLoad loadMap(const std::string& path, bool occupancy) {
    MapLoad load;
    DecodedMap decoded;
    OccupancyMap converted;
    std::string reason;
    if (occupancy) {
        reason = loadOccupancyMap(path, UnknownCells::Blocked, converted, load.notice);
        if (!reason.empty()) load.problem = "can't load occupancy map: " + reason;
    } else {
        reason = loadMapFile(path.c_str(), decoded);
        if (!reason.empty())
            load.problem = "can't load map '" + printableName(path) + "': " + reason;
    }
    if (!reason.empty()) {
        load.systemError = occupancy ? converted.systemError : decoded.systemError;
        // An occupancy map's reason begins with the file at fault: the YAML file or its image.
        load.namedInReason = occupancy;
        return load;
    }
    if (occupancy) {
        // From here both kinds of source go on as a DecodedMap. Clearing the converted map
        // releases what it still holds before the sensor image is built.
        decoded = decodedMapOf(converted);
        converted = {};
    }
    const int width = decoded.width, height = decoded.height;
    // The loader may have left a notice already, so this one goes on a line of its own: a 200 x
    // 100 map loads, but with the stretching reported.
    if (width != height) {
        if (!load.notice.empty()) load.notice += "\n";
        load.notice += "the map is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels: it is stretched to the square world, " +
                       std::to_string(int(WORLD_SIZE)) + " units on a side";
    }
    load.map = std::make_unique<SensorImage>(std::move(decoded));
    return load;
}

std::unique_ptr<SensorImage> copyMap(const SensorImage& map) {
    return std::make_unique<SensorImage>(map);
}

std::unique_ptr<RobotWorld> freshWorld(const SensorImage& map) {
    return std::make_unique<RobotWorld>(SensorImage(map));
}

std::unique_ptr<RobotWorld> copyWorld(const RobotWorld& world) {
    return std::make_unique<RobotWorld>(world);
}
