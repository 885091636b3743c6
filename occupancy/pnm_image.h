#pragma once

#include <cstddef>
#include <string>

#include "occupancy/occupancy_map.h"

// True when the data starts like a PBM, PGM, PPM or PAM file ("P1" to "P7").
bool looksLikePnm(const unsigned char* data, std::size_t size);

// Decodes a PBM, PGM, PPM or PAM image held in memory with libnetpbm and converts it by the
// rules. Samples of more than 8 bits are scaled to 8. Returns an empty string on success,
// otherwise the reason (and `out` is left empty). Uses the library's process-wide error state:
// not for use from two threads at once.
std::string convertPnm(const unsigned char* data, std::size_t size, const OccupancyRules& rules,
                       OccupancyMap& out);
