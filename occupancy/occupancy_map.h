#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "image/map_decoder.h"

// Occupancy maps as robotics keeps them, dark = occupied, turned into the simulator's obstacle
// map, light = blocked. A pixel's occupancy is (255 - value) / 255, or value / 255 when the map
// is negated, where value is the mean of its red, green and blue (and, in the trinary mode, its
// alpha when the image has one). Above the occupied threshold the cell is blocked, below the free
// threshold it is free, and in between it is unknown: blocked or free as asked.

// How a cell whose occupancy lies between the two thresholds is read.
enum class UnknownCells { Blocked, Free };

// How a map-server description asks its pixels to be read. In the scale mode alpha is left out
// of the mean and a pixel that is not fully opaque is unknown.
enum class MapMode { Trinary, Scale };

struct OccupancyRules {
    double occupiedThresh = 0.65;
    double freeThresh = 0.196;
    bool negate = false;
    MapMode mode = MapMode::Trinary;
    UnknownCells unknown = UnknownCells::Blocked;
};

// The simulator's map: a byte a cell, top row first, 255 where blocked and 0 where free, as the
// PNG robotnav-map writes holds it (decodedMapOf makes the simulator's RGB of it).
struct OccupancyMap {
    std::vector<unsigned char> cells;
    int width = 0;
    int height = 0;
    std::size_t blockedCells = 0;
    // Cells between the thresholds, counted among the blocked or the free ones as the rules say.
    std::size_t unknownCells = 0;
    // When it could not be had: the system's error behind the reason, or 0 (as DecodedMap's).
    int systemError = 0;
};

// Reads the occupancy map at `path`, an image (PNG, JPEG, BMP, TGA, PSD, PGM, PPM, PBM or PAM) or
// a map-server YAML file (named *.yaml or *.yml) that names its image and the rules, and converts
// it. An image alone is read with the default rules. `unknown` says how unknown cells are read.
// Returns an empty string on success, otherwise the reason, which names the file at fault (and
// `out` is left empty but for its systemError). `notice` receives a line for the user when the
// description holds settings the simulator cannot apply, and is empty otherwise. `inputs`, when
// given, receives the paths of the files it reads: `path`, then the image a description names.
std::string loadOccupancyMap(const std::string& path, UnknownCells unknown, OccupancyMap& out,
                             std::string& notice, std::vector<std::string>* inputs = nullptr);

// Writes the map as an 8-bit grey PNG (255 blocked, 0 free) into `file`, as writePngStream does.
std::string writeMapPng(const OccupancyMap& map, std::FILE* file);

// The map as the simulator's map images decode, RGB with every channel the cell's (it reads
// blue), for a SensorImage to take over. Throws std::bad_alloc when there is no memory for it.
DecodedMap decodedMapOf(const OccupancyMap& map);
