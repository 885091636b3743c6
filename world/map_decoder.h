#pragma once

#include <cstddef>
#include <string>

// Neither edge of a map may exceed this: common GL implementations cannot upload a larger
// texture, and refusing early keeps a tiny file that claims a huge image from costing minutes.
constexpr int MAP_MAX_EDGE = 16384;

// A decoded map: 8-bit RGB, 3 bytes per pixel, top row first, rows without gaps. `pixels` comes
// from malloc and is the caller's to free. `channels` is the file's own channel count.
struct DecodedMap {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Decodes an image held in memory; the format is found from the content. Returns an empty string
// on success, otherwise the reason for the failure (and `out` holds no pixels).
std::string decodeMap(const unsigned char* data, std::size_t size, DecodedMap& out);

// Reads and decodes the image file at `path`, with the system's reason when it cannot be read.
std::string loadMapFile(const char* path, DecodedMap& out);
