#pragma once

#include <cstddef>
#include <string>

#include "occupancy/occupancy_map.h"

// Converts an occupancy image held in memory by the rules: PBM, PGM, PPM and PAM through
// libnetpbm, every other format through the simulator's own map decoder. Returns an empty string
// on success, otherwise the reason (and `out` is left empty).
std::string convertOccupancyImage(const unsigned char* data, std::size_t size,
                                  const OccupancyRules& rules, OccupancyMap& out);
