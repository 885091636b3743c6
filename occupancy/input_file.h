#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An occupancy image is refused above this size: no map of at most 16384 pixels on a side in a
// usual format needs more, and the whole file is held in memory while it is read.
constexpr std::size_t IMAGE_FILE_MAX = std::size_t(1) << 30;
// A map-server description holds a few short lines.
constexpr std::size_t YAML_FILE_MAX = std::size_t(1) << 20;

// Reads the whole regular file at `path` into `content` through the world's bounded reader,
// refusing anything else (a directory, a pipe, a device) and anything larger than `limit`.
// Returns an empty string on success, otherwise the reason in the converter's words.
std::string readInputFile(const std::string& path, std::size_t limit,
                          std::vector<unsigned char>& content);
