#pragma once

// What the readers of the single map formats share; the entry points are in map_decoder.h.

#include <cstddef>
#include <cstdio>
#include <string>

#include "image/map_decoder.h"

// The reason for a header whose width or height is past MAP_MAX_EDGE.
extern const std::string TOO_LARGE;
// The reason for a file that ends before the pixels its header promises, or whose bytes are too
// few to hold them however well they are compressed.
extern const char* const TRUNCATED;

// The reason when memory for the pixels runs out, its errno noted in `out`.
std::string outOfMemory(DecodedMap& out);

// True when width x height is a map at all and within MAP_MAX_EDGE on both sides.
bool withinLimit(int width, int height);

// Each reader is given a whole file of its format and the channels asked for (3 or 4), and
// returns as decodeMap does. PBM, PGM, PPM and PAM go through libnetpbm; BMP and TGA, and the
// refusal of formats not read, through stb_image.
std::string decodeJpeg(const unsigned char* data, std::size_t size, DecodedMap& out, int channels);
std::string decodePng(const unsigned char* data, std::size_t size, DecodedMap& out, int channels);
std::string decodePsd(const unsigned char* data, std::size_t size, DecodedMap& out, int channels);
std::string decodePnm(const unsigned char* data, std::size_t size, DecodedMap& out, int channels);
// PBM, PGM, PPM and PAM a row at a time: from `file`, `size` bytes long, or from memory.
std::string decodePnmRows(std::FILE* file, std::size_t size, int channels, MapRows& rows,
                          int& systemError);
std::string decodePnmRows(const unsigned char* data, std::size_t size, int channels, MapRows& rows,
                          int& systemError);
std::string decodeBmpTga(const unsigned char* data, std::size_t size, DecodedMap& out,
                         int channels);
