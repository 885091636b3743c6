#include "world/map_decoder.h"

#include <turbojpeg.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "world/stb_image_config.h"

namespace {

const char* const TOO_LARGE = "image larger than 16384 pixels on a side";

bool withinLimit(int width, int height) {
    return width > 0 && height > 0 && width <= MAP_MAX_EDGE && height <= MAP_MAX_EDGE;
}

int jpegChannels(int colorspace) {
    switch (colorspace) {
        case TJCS_GRAY:
            return 1;
        case TJCS_CMYK:
        case TJCS_YCCK:
            return 4;
        default:
            return 3;
    }
}

struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// TurboJPEG's error code says TJERR_WARNING whenever any warning came first, even when the call
// then failed outright; its message is then the failure's own. libjpeg's warnings that a damaged
// image still decodes through all read as one of these.
bool onlyWarned(void* handle) {
    if (tjGetErrorCode(handle) != TJERR_WARNING) return false;
    std::string message = tjGetErrorStr2(handle);
    return message.rfind("Corrupt JPEG data", 0) == 0 || message == "Premature end of JPEG file" ||
           message.rfind("Invalid SOS parameters for sequential JPEG", 0) == 0 ||
           message.rfind("Inconsistent progression sequence", 0) == 0;
}

std::string decodeJpeg(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    std::unique_ptr<void, TjHandleCloser> handle(tjInitDecompress());
    if (!handle) return tjGetErrorStr2(nullptr);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // A warning is recoverable: the image still decodes, as image viewers show it.
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0 &&
        !onlyWarned(handle.get()))
        return tjGetErrorStr2(handle.get());
    // Data that ends among its tables is read as tables alone, with no image.
    if (width < 1 || height < 1) return "JPEG data with no image";
    if (!withinLimit(width, height)) return TOO_LARGE;
    std::size_t bytes = std::size_t(width) * std::size_t(height) * channels;
    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!pixels) return std::strerror(ENOMEM);
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels, width, 0,
                      height, channels == 4 ? TJPF_RGBA : TJPF_RGB, TJFLAG_LIMITSCANS) != 0 &&
        !onlyWarned(handle.get())) {
        std::string reason = tjGetErrorStr2(handle.get());
        std::free(pixels);
        return reason;
    }
    out = {pixels, width, height, jpegChannels(colorspace)};
    return {};
}

std::string decodeOther(const unsigned char* data, std::size_t size, DecodedMap& out,
                        int channels) {
    // stb_image takes the length as an int.
    if (size > std::size_t(0x7fffffff)) return TOO_LARGE;
    int length = static_cast<int>(size);
    int width = 0, height = 0, fileChannels = 0;
    // stb_image's PNG header reader refuses large sizes itself, with texts of its own, so a PNG's
    // size is read here from its header chunk.
    static const unsigned char PNG_START[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 24 && std::memcmp(data, PNG_START, sizeof PNG_START) == 0) {
        auto be32 = [&](std::size_t at) {
            return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                   std::uint32_t(data[at + 2]) << 8 | data[at + 3];
        };
        if (be32(16) > std::uint32_t(MAP_MAX_EDGE) || be32(20) > std::uint32_t(MAP_MAX_EDGE))
            return TOO_LARGE;
    }
    if (stbi_info_from_memory(data, length, &width, &height, &fileChannels)) {
        // A BMP stored top row first reports its height negated.
        if (height < 0 && height != INT_MIN) height = -height;
        if (width < 1 || height < 1) return "image with no pixels";
        if (!withinLimit(width, height)) return TOO_LARGE;
    }
    unsigned char* pixels =
        stbi_load_from_memory(data, length, &width, &height, &fileChannels, channels);
    if (!pixels) {
        // Some damaged files (a deflate block of the reserved type) fail without a reason.
        const char* reason = stbi_failure_reason();
        return reason ? reason : "corrupt image data";
    }
    out = {pixels, width, height, fileChannels};
    return {};
}

}  // namespace

std::string decodeMap(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    out = {};
    if (channels != 3 && channels != 4) return "a map decodes to 3 or 4 channels";
    static const unsigned char nothing = 0;
    if (!data) data = &nothing;  // an empty file has no buffer
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        return decodeJpeg(data, size, out, channels);
    return decodeOther(data, size, out, channels);
}

std::string loadMapFile(const char* path, DecodedMap& out, int channels) {
    out = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return std::strerror(errno);
    std::vector<unsigned char> content;
    unsigned char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.insert(content.end(), chunk, chunk + got);
    int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError) return std::strerror(readError);
    return decodeMap(content.data(), content.size(), out, channels);
}
