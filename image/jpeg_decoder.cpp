// JPEG maps, through TurboJPEG. The file's own layout is read first, to refuse a truncated file
// before any pixel is allocated, and to learn how its CMYK samples are stored.

#include <turbojpeg.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/map_formats.h"

namespace {

// What the pixels need of a JPEG file, read from its markers.
struct JpegLayout {
    // An end-of-image marker follows the scans; libjpeg decodes a file cut short as though the
    // rest were blank.
    bool complete = false;
    // An Adobe marker: CMYK samples are stored inverted, 255 meaning no ink.
    bool adobe = false;
    // 8 x 8 blocks in all components of the frame, each of which a Huffman-coded file must give
    // at least one bit (its first coefficient's code), or 0 where no such bound holds.
    std::uint64_t blocks = 0;
};

std::size_t be16(const unsigned char* at) {
    return std::size_t(at[0]) << 8 | at[1];
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// Blocks in all components of a frame header (the segment's body), for the Huffman-coded
// processes; 0 where the header is malformed, which libjpeg refuses itself.
std::uint64_t huffmanBlocks(const unsigned char* body, std::size_t length) {
    if (length < 6) return 0;
    const std::uint64_t height = be16(body + 1), width = be16(body + 3);
    const std::size_t count = body[5];
    if (length < 6 + 3 * count) return 0;
    int hmax = 0, vmax = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int h = body[7 + 3 * i] >> 4, v = body[7 + 3 * i] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return 0;
        hmax = h > hmax ? h : hmax;
        vmax = v > vmax ? v : vmax;
    }
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int h = body[7 + 3 * i] >> 4, v = body[7 + 3 * i] & 15;
        blocks += ceilDiv(ceilDiv(width * h, hmax), 8) * ceilDiv(ceilDiv(height * v, vmax), 8);
    }
    return blocks;
}

// The end of a scan's entropy-coded data starting at `at`: the next marker that is neither a
// stuffed zero nor a restart.
std::size_t scanEnd(const unsigned char* data, std::size_t size, std::size_t at) {
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned next = data[at + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            at += 2;
        else if (next == 0xFF)
            ++at;
        else
            return at;
    }
    return size;
}

// Walks the markers as libjpeg does: bytes that are not a marker are skipped, as are fill bytes.
JpegLayout readLayout(const unsigned char* data, std::size_t size) {
    JpegLayout layout;
    bool frameSeen = false;
    std::size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) break;
        const unsigned code = data[at++];
        if (code == 0xD9) {
            layout.complete = true;
            break;
        }
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue;
        if (at + 2 > size) break;
        const std::size_t length = be16(data + at);
        if (length < 2 || at + length > size) break;
        const unsigned char* body = data + at + 2;
        const bool huffmanFrame = code == 0xC0 || code == 0xC1 || code == 0xC2;
        if (huffmanFrame && !frameSeen) layout.blocks = huffmanBlocks(body, length - 2);
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            frameSeen = true;
        if (code == 0xEE && length >= 7 && std::memcmp(body, "Adobe", 5) == 0) layout.adobe = true;
        at += length;
        if (code == 0xDA) at = scanEnd(data, size, at);
    }
    return layout;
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

const char* const PREMATURE_END = "Premature end of JPEG file";

// TurboJPEG's error code says TJERR_WARNING whenever any warning came first, even when the call
// then failed outright; its message is then the failure's own. libjpeg's warnings that a damaged
// image still decodes through all read as one of these.
bool onlyWarned(void* handle) {
    if (tjGetErrorCode(handle) != TJERR_WARNING) return false;
    std::string message = tjGetErrorStr2(handle);
    return message.rfind("Corrupt JPEG data", 0) == 0 || message == PREMATURE_END ||
           message.rfind("Invalid SOS parameters for sequential JPEG", 0) == 0 ||
           message.rfind("Inconsistent progression sequence", 0) == 0;
}

// CMYK samples to RGB in place, `channels` bytes a pixel: each colour is the light its own ink
// and the black leave, rounded down to a byte as common converters do.
void cmykToRgb(unsigned char* pixels, std::size_t count, int channels, bool inverted) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* cmyk = pixels + i * 4;
        unsigned light[4];
        for (int k = 0; k < 4; ++k) light[k] = inverted ? cmyk[k] : 255u - cmyk[k];
        unsigned char* rgb = pixels + i * channels;
        for (int k = 0; k < 3; ++k) rgb[k] = (unsigned char)(light[k] * light[3] / 255);
        if (channels == 4) rgb[3] = 255;
    }
}

}  // namespace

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
    const JpegLayout layout = readLayout(data, size);
    if (!layout.complete || std::uint64_t(size) * 8 < layout.blocks) return TRUNCATED;

    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int decoded = cmyk ? 4 : channels;
    const int format = cmyk ? TJPF_CMYK : channels == 4 ? TJPF_RGBA : TJPF_RGB;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    auto* pixels = static_cast<unsigned char*>(std::calloc(count * decoded, 1));
    if (!pixels) return outOfMemory(out);
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels, width, 0,
                      height, format, TJFLAG_LIMITSCANS) != 0) {
        std::string reason = tjGetErrorStr2(handle.get());
        if (!onlyWarned(handle.get()) || reason == PREMATURE_END) {
            std::free(pixels);
            return reason == PREMATURE_END ? TRUNCATED : reason;
        }
    }
    if (cmyk) cmykToRgb(pixels, count, channels, layout.adobe);
    // A CMYK JPEG's fourth channel is its black ink: no JPEG carries alpha.
    out = {pixels, width, height, jpegChannels(colorspace), false};
    return {};
}
