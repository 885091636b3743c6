#pragma once

#include <string>

#include "occupancy/occupancy_map.h"

// What a map-server YAML file says: the image it names and how to read that image's pixels.
struct MapDescription {
    // The image's path, relative ones taken from the description's own folder.
    std::string imagePath;
    // The thresholds, negate and mode; the reading of unknown cells is not the file's to say.
    OccupancyRules rules;
    // It places the map in a world of its own (resolution, origin), which the simulator's fixed
    // world cannot follow.
    bool placesMap = false;
};

// Reads the YAML text of the description at `descriptionPath`. Keys other than those of a
// map-server description are ignored; thresholds and negate that are missing keep their
// defaults. Returns an empty string on success, otherwise the reason.
std::string parseMapDescription(const std::string& text, const std::string& descriptionPath,
                                MapDescription& out);
