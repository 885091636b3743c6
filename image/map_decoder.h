#pragma once

// Map images: every format a map can come in decoded to 8-bit RGB or RGBA (JPEG, PNG, PSD, BMP,
// TGA, and PBM, PGM, PPM and PAM), the bounded reader of the files they come in
// (regular_file.h), and the PNG writer of the pictures the programs leave (png_writer.h). No
// simulation here: the world builds on what these give it.

#include <cstddef>
#include <string>

// Neither edge of a map may exceed this: common GL implementations cannot upload a larger
// texture, and refusing early keeps a tiny file that claims a huge image from costing minutes.
constexpr int MAP_MAX_EDGE = 16384;

// No map file may be longer than this many bytes. The most wasteful encoding the formats allow
// of the largest map, 16-bit RGBA with no compression, takes 2 GiB, and the BMP and TGA reader
// counts in int; reading stops at this bound, so a device or a huge file costs no more.
constexpr std::size_t MAP_MAX_FILE_BYTES = 0x7fffffff;

// A decoded map: 8 bits a sample, top row first, rows without gaps; 3 bytes per pixel (RGB), or 4
// (RGBA) when the caller asks for them. `pixels` comes from malloc and is the caller's to free.
// `channels` is the file's own channel count; `alpha` says whether the file's pixels carry
// alpha, which the channel count alone does not tell: a CMYK JPEG's fourth channel is ink, and
// every PSD counts four.
struct DecodedMap {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool alpha = false;
    // When it could not be had: the system's error behind the reason (ENOENT, EACCES, ENOMEM,
    // ...), or 0 for a reason of the file's own.
    int systemError = 0;
};

// Decodes an image held in memory; the format is found from the content. Returns an empty string
// on success, otherwise the reason for the failure (and `out` holds no pixels, and its
// systemError ENOMEM where memory ran out). `channels` is 3 for RGB or 4 for RGBA, whose alpha is
// 255 wherever the file has none. PBM, PGM, PPM and PAM go
// through libnetpbm, whose error state is the process's: not for two threads at once.
std::string decodeMap(const unsigned char* data, std::size_t size, DecodedMap& out,
                      int channels = 3);

// Reads and decodes the image file at `path`, with the system's reason when it cannot be read
// (its errno in out.systemError).
// Only a regular file of at most MAP_MAX_FILE_BYTES is read; nothing else is waited for.
std::string loadMapFile(const char* path, DecodedMap& out, int channels = 3);

// What takes an image a row at a time: its size first, then each row, top first, with the
// pixels decodeMap would give. Neither may throw.
class MapRows {
  public:
    virtual ~MapRows() = default;
    // Before any row, the image's size and the file's channels and alpha as DecodedMap has
    // them; false when there is no memory for what the image becomes, which ends the decoding.
    virtual bool begin(int width, int height, int fileChannels, bool alpha) = 0;
    virtual void row(int y, const unsigned char* pixels) = 0;
};

// Decodes an image held in memory as decodeMap does, handing it to `rows` a row at a time: PBM,
// PGM, PPM and PAM never whole, the other formats decoded whole first. Returns as decodeMap does,
// with the errno behind a reason of the system's in `systemError`.
std::string decodeMapRows(const unsigned char* data, std::size_t size, int channels, MapRows& rows,
                          int& systemError);

// Reads and decodes the image file at `path` as loadMapFile does, handing it to `rows` a row at a
// time: PBM, PGM, PPM and PAM are read from the file as they are decoded, so that neither the
// file's bytes nor the image are ever held whole; the other formats are read and decoded whole
// first.
std::string loadMapFileRows(const char* path, int channels, MapRows& rows, int& systemError);
