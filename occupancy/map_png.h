#pragma once

#include <string>

#include "occupancy/occupancy_map.h"

// Writes the map as an 8-bit grey PNG (255 blocked, 0 free) at `path`. The file is written
// beside it under a temporary name and renamed into place once complete, so a failure leaves
// neither a partial file nor a changed one. Returns an empty string on success, otherwise the
// reason.
std::string writeMapPng(const OccupancyMap& map, const std::string& path);
