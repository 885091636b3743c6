#include "image/map_decoder.h"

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

bool withinLimit(int width, int height) {
    return width > 0 && height > 0 && width <= MAP_MAX_EDGE && height <= MAP_MAX_EDGE;
}

namespace {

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
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7')
        return decodePnm(data, size, out, channels);
    return decodeBmpTga(data, size, out, channels);
}

std::string loadMapFile(const char* path, DecodedMap& out, int channels) {
    out = {};
    try {
        return readAndDecode(path, out, channels);
    } catch (const std::bad_alloc&) {
        std::free(out.pixels);
        out = {};
        return outOfMemory(out);
    }
}

std::string outOfMemory(DecodedMap& out) {
    out.systemError = ENOMEM;
    return std::strerror(ENOMEM);
}
