/*
 * Loads a map from either kind of source into one MapLoad and makes the independent copies of maps
 * and worlds that callers step. A failed load carries the message and, where the reason ends in
 * the system's words, the errno behind them. A successful one may carry a notice.
 */
#include "python/map_source.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "image/map_decoder.h"
#include "image/printable_text.h"
#include "occupancy/occupancy_map.h"

namespace {

// The errno whose words end `reason`, or 0: the loaders give the system's reason in its own
// words, alone or after the name of the file at fault.
int systemErrorOf(const std::string& reason, bool& named) {
    for (int error = 1; error < 256; ++error) {
        // "a.yaml: " before the words for ENOENT gives ENOENT with `named` true, and the words
        // alone give it with `named` false. Without a match `named` means nothing.
        const std::string words = std::strerror(error);
        named = reason != words;
        if (!named || (reason.size() > words.size() + 2 &&
                       reason.compare(reason.size() - words.size() - 2, std::string::npos,
                                      ": " + words) == 0))
            return error;
    }
    return 0;
}

}  // namespace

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
        load.systemError = systemErrorOf(reason, load.namedInReason);
        return load;
    }
    const int width = occupancy ? converted.width : decoded.width;
    const int height = occupancy ? converted.height : decoded.height;
    if (width != height) {
        // The occupancy loader may already have left a notice, so this one goes on a line of its
        // own.
        if (!load.notice.empty()) load.notice += "\n";
        load.notice += "the map is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels: it is stretched to the square world, " +
                       std::to_string(int(WORLD_SIZE)) + " units on a side";
    }
    // The decoded image is given up here, which is why its width and height were read before.
    load.map = occupancy ? std::make_unique<SensorImage>(converted.rgb.data(), width, height)
                         : std::make_unique<SensorImage>(std::move(decoded));
    return load;
}

std::unique_ptr<SensorImage> copyMap(const SensorImage& map) {
    return std::make_unique<SensorImage>(map);
}

std::unique_ptr<RobotWorld> freshWorld(const SensorImage& map) {
    // The world takes a temporary copy, so the caller's map can serve further worlds.
    return std::make_unique<RobotWorld>(SensorImage(map));
}

std::unique_ptr<RobotWorld> copyWorld(const RobotWorld& world) {
    return std::make_unique<RobotWorld>(world);
}
