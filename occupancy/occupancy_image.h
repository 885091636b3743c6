#pragma once

#include <cstddef>
#include <string>

#include "occupancy/occupancy_map.h"

// Converts an occupancy image held in memory by the rules, decoded as every map is (PBM, PGM,
// PPM and PAM among them). Returns an empty string on success, otherwise the reason (and `out` is
// left empty).
std::string convertOccupancyImage(const unsigned char* data, std::size_t size,
                                  const OccupancyRules& rules, OccupancyMap& out);
