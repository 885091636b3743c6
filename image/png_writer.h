#pragma once

#include <cstdio>
#include <string>

// Writes `pixels` (`channels` bytes a pixel: 1 grey or 3 RGB; top row first, rows without gaps)
// as an 8-bit PNG at `path`. The file is written beside it under a temporary name and renamed
// into place once complete, so a failure leaves neither a partial file nor a changed one. Returns
// an empty string on success, otherwise the reason.
std::string writePngFile(const std::string& path, const unsigned char* pixels, int width,
                         int height, int channels);

// Writes `pixels` as writePngFile does, but into the open stream `file` as it goes (a pipe or a
// device takes no temporary name), and flushes it. Returns an empty string on success, otherwise
// the reason.
std::string writePngStream(std::FILE* file, const unsigned char* pixels, int width, int height,
                           int channels);
