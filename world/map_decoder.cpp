#include "world/map_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "world/map_formats.h"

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

// What a file that is not a regular one is, for the reason given when it is refused.
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file of data";
}

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

struct BufferFree {
    unsigned char* bytes = nullptr;
    ~BufferFree() { std::free(bytes); }
};

std::string readAndDecode(const char* path, DecodedMap& out, int channels) {
    // Non-blocking, so that a pipe with no writer is refused at once instead of waited on.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    FileCloser closer{fd};
    struct stat status;
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode))
        return std::string("not a regular file but ") + kindOf(status.st_mode);
    const std::size_t bound = MAP_MAX_FILE_BYTES;
    if (std::uintmax_t(status.st_size) > bound)
        return "file of " + std::to_string(status.st_size) + " bytes, longer than any map (" +
               std::to_string(bound) + " bytes at most)";
    // The size fstat gives is only a first guess: files under /proc say 0 and files can grow.
    std::size_t capacity = std::size_t(status.st_size) + 1;
    BufferFree buffer;
    buffer.bytes = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer.bytes) return std::strerror(ENOMEM);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity > bound)
                return "file longer than any map (" + std::to_string(bound) + " bytes at most)";
            std::size_t grown = capacity < bound / 2 ? capacity * 2 : bound + 1;
            auto* bigger = static_cast<unsigned char*>(std::realloc(buffer.bytes, grown));
            if (!bigger) return std::strerror(ENOMEM);
            buffer.bytes = bigger;
            capacity = grown;
        }
        ssize_t got = read(fd, buffer.bytes + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) break;
        size += std::size_t(got);
    }
    return decodeMap(buffer.bytes, size, out, channels);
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
    return decodeBmpTga(data, size, out, channels);
}

std::string loadMapFile(const char* path, DecodedMap& out, int channels) {
    out = {};
    try {
        return readAndDecode(path, out, channels);
    } catch (const std::bad_alloc&) {
        std::free(out.pixels);
        out = {};
        return std::strerror(ENOMEM);
    }
}
