/*
 * Finds a map's format from its first bytes and passes it to the decoder for that format, giving
 * the result either as one block of pixels or row by row. The whole-image path reads the file into
 * memory and goes through decodeMap. The row path sends the PNM family straight to its own row
 * decoder, while other formats are decoded whole and then dealt out by handRows. Reasons travel
 * back as text, with the system's errno beside them where there is one.
 */
#include "image/map_decoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "image/map_formats.h"
#include "image/regular_file.h"

const std::string TOO_LARGE =
    "image larger than " + std::to_string(MAP_MAX_EDGE) + " pixels on a side";
const char* const TRUNCATED = "file truncated: its pixel data ends early";

// An edge of 16384 passes and 16385 does not. Within the limit an image has at most 2^28 pixels,
// so even at 4 bytes each its 2^30 bytes still fit an int.
bool withinLimit(int width, int height) {
    return width > 0 && height > 0 && width <= MAP_MAX_EDGE && height <= MAP_MAX_EDGE;
}

namespace {

bool isPnm(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7';
}

bool startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

std::string readAndDecode(const char* path, DecodedMap& out, int channels) {
    std::vector<unsigned char> bytes;
    const std::string reason =
        readRegularFile(path, MAP_MAX_FILE_BYTES, "map", bytes, &out.systemError);
    if (!reason.empty()) return reason;
    return decodeMap(bytes.data(), bytes.size(), out, channels);
}

}  // namespace

// TGA has no signature at its start, so whatever matches none of the tests falls to the BMP and
// TGA decoder, which must stay last.
std::string decodeMap(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    out = {};
    if (channels != 3 && channels != 4) return "a map decodes to 3 or 4 channels";
    static const unsigned char nothing = 0;
    if (!data) {
        // No buffer holds no bytes, whatever size comes with it.
        data = &nothing;
        size = 0;
    }
    if (startsWith(data, size, "\xFF\xD8", 2)) return decodeJpeg(data, size, out, channels);
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return decodePng(data, size, out, channels);
    if (startsWith(data, size, "8BPS", 4)) return decodePsd(data, size, out, channels);
    if (isPnm(data, size)) return decodePnm(data, size, out, channels);
    return decodeBmpTga(data, size, out, channels);
}

std::string loadMapFile(const char* path, DecodedMap& out, int channels) {
    out = {};
    try {
        return readAndDecode(path, out, channels);
    } catch (const std::bad_alloc&) {
        // The file's bytes were released as the exception left readAndDecode; only pixels already
        // handed to out remain, and free accepts null if there are none.
        std::free(out.pixels);
        out = {};
        return outOfMemory(out);
    }
}

namespace {

// Hands a map decoded whole to `rows`, and lets it go.
std::string handRows(const std::string& reason, DecodedMap& decoded, int channels, MapRows& rows,
                     int& systemError) {
    systemError = decoded.systemError;
    if (!reason.empty()) return reason;
    // Frees the pixels on both ways out, when begin declines and after the last row, so rows must
    // not keep the pointers it is given.
    struct Freer {
        unsigned char* pixels;
        ~Freer() { std::free(pixels); }
    } freer{decoded.pixels};
    if (!rows.begin(decoded.width, decoded.height, decoded.channels, decoded.alpha)) {
        systemError = ENOMEM;
        return std::strerror(ENOMEM);
    }
    const std::size_t stride = std::size_t(decoded.width) * channels;
    for (int y = 0; y < decoded.height; ++y) rows.row(y, decoded.pixels + y * stride);
    return {};
}

struct StreamCloser {
    std::FILE* file;
    ~StreamCloser() { std::fclose(file); }
};

}  // namespace

std::string decodeMapRows(const unsigned char* data, std::size_t size, int channels, MapRows& rows,
                          int& systemError) {
    systemError = 0;
    // Null data or a wrong channel count goes on to decodeMap, which has the reason to give.
    if (data && isPnm(data, size) && (channels == 3 || channels == 4))
        return decodePnmRows(data, size, channels, rows, systemError);
    DecodedMap decoded;
    const std::string reason = decodeMap(data, size, decoded, channels);
    return handRows(reason, decoded, channels, rows, systemError);
}

std::string loadMapFileRows(const char* path, int channels, MapRows& rows, int& systemError) {
    int fd = -1;
    std::size_t size = 0;
    const std::string refused =
        openRegularFile(path, MAP_MAX_FILE_BYTES, "map", fd, size, systemError);
    if (!refused.empty()) return refused;
    unsigned char magic[2] = {};
    // pread leaves the file position alone, so the stream opened below does not miss these two
    // bytes.
    const bool pnm = pread(fd, magic, 2, 0) == 2 && isPnm(magic, 2);
    if (!pnm || (channels != 3 && channels != 4)) {
        close(fd);
        DecodedMap decoded;
        const std::string reason = loadMapFile(path, decoded, channels);
        return handRows(reason, decoded, channels, rows, systemError);
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        // errno is saved before close, which may change it. A failed fdopen leaves the descriptor
        // open, whereas after success the closer's fclose closes it too.
        systemError = errno;
        close(fd);
        return std::strerror(systemError);
    }
    const StreamCloser closer{file};
    return decodePnmRows(file, size, channels, rows, systemError);
}

std::string outOfMemory(DecodedMap& out) {
    out.systemError = ENOMEM;
    return std::strerror(ENOMEM);
}
