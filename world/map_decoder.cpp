/*
 * Turns a map file, or a buffer in memory, into pixels. loadMapFile reads the file under a size
 * bound and hands its bytes to decodeMap, which picks a decoder from the leading bytes, never from
 * the file name. Failures come back as text, an empty string meaning success, and running out of
 * memory during a load becomes such a text too.
 */
#include "world/map_decoder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "world/map_formats.h"
#include "world/regular_file.h"

const std::string TOO_LARGE =
    "image larger than " + std::to_string(MAP_MAX_EDGE) + " pixels on a side";
const char* const TRUNCATED = "file truncated: its pixel data ends early";

// Both edges must lie from 1 to MAP_MAX_EDGE: 16384 by 1 passes, 16385 by 1 does not.
bool withinLimit(int width, int height) {
    return width > 0 && height > 0 && width <= MAP_MAX_EDGE && height <= MAP_MAX_EDGE;
}

namespace {

bool startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// What a file that is not a regular one is, for the reason given when it is refused.
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file of data";
}

std::string readAndDecode(const char* path, DecodedMap& out, int channels) {
    const FileContent file = readRegularFile(path, MAP_MAX_FILE_BYTES);
    const std::string bound = std::to_string(MAP_MAX_FILE_BYTES) + " bytes at most)";
    switch (file.refusal) {
        case FileRefusal::NONE:
            return decodeMap(file.bytes.data(), file.bytes.size(), out, channels);
        case FileRefusal::UNREADABLE:
            return std::strerror(file.error);
        case FileRefusal::DIRECTORY:
            return std::strerror(EISDIR);
        case FileRefusal::NOT_REGULAR:
            return std::string("not a regular file but ") + kindOf(file.mode);
        case FileRefusal::TOO_LONG:
            if (file.length > 0)
                return "file of " + std::to_string(file.length) + " bytes, longer than any map (" +
                       bound;
            return "file longer than any map (" + bound;
    }
    return {};
}

}  // namespace

std::string decodeMap(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    out = {};
    if (channels != 3 && channels != 4) return "a map decodes to 3 or 4 channels";
    // Gives the decoder a valid pointer to go with a size of 0 when the caller passes null.
    static const unsigned char nothing = 0;
    if (!data) {
        // No buffer holds no bytes, whatever size comes with it.
        data = &nothing;
        size = 0;
    }
    if (startsWith(data, size, "\xFF\xD8", 2)) return decodeJpeg(data, size, out, channels);
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return decodePng(data, size, out, channels);
    if (startsWith(data, size, "8BPS", 4)) return decodePsd(data, size, out, channels);
    // Content with none of the signatures above ends here, an empty buffer included, so a test for
    // a further signature has to come before this line.
    return decodeBmpTga(data, size, out, channels);
}

std::string loadMapFile(const char* path, DecodedMap& out, int channels) {
    out = {};
    try {
        return readAndDecode(path, out, channels);
    } catch (const std::bad_alloc&) {
        // Freed before the reset below, which would lose pixels already stored when the allocation
        // failed. With none stored the pointer is still null and free does nothing.
        std::free(out.pixels);
        out = {};
        return std::strerror(ENOMEM);
    }
}
