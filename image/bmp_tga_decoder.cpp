// BMP and TGA maps, through stb_image, which also gives the reason for data of no format read.
// stb_image allocates the pixels its header promises before reading them and reads missing
// bytes as zeros, so both the least the file must hold and whether it held enough are checked
// here.

#include <climits>
#include <cstdint>
#include <cstring>

#include "image/map_formats.h"
#include "image/stb_image_config.h"

namespace {

// A TGA run-length packet: one header byte and one pixel for up to 128 pixels.
constexpr std::uint64_t TGA_PACKET_PIXELS = 128;

unsigned le16(const unsigned char* at) {
    return at[0] | unsigned(at[1]) << 8;
}

// The fewest bytes the pixels of a BMP or TGA file of width x height can take, from its header;
// 0 where the header gives no such bound (stb_image then refuses the file itself).
std::uint64_t leastPixelBytes(const unsigned char* data, std::size_t size, int width, int height) {
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (size >= 30 && data[0] == 'B' && data[1] == 'M') {
        // Uncompressed rows (stb_image reads no other BMP), the last perhaps without padding.
        const unsigned headerSize = le16(data + 14);
        const unsigned bits = le16(data + (headerSize == 12 ? 24 : 28));
        return (std::uint64_t(width) * bits + 7) / 8 * std::uint64_t(height);
    }
    // A TGA; a header cut short holds no pixels at all, and at least one byte each.
    const unsigned type = size > 2 ? data[2] : 0;
    const unsigned bytes = size > 16 && data[16] > 8 ? (data[16] + 7u) / 8 : 1;
    if (type >= 9 && type <= 11)
        return (pixels + TGA_PACKET_PIXELS - 1) / TGA_PACKET_PIXELS * (1 + bytes);
    return pixels * bytes;
}

}  // namespace

std::string decodeBmpTga(const unsigned char* data, std::size_t size, DecodedMap& out,
                         int channels) {
    // The length is an int to stb_image.
    if (size > std::size_t(INT_MAX)) return TOO_LARGE;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, fileChannels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &fileChannels)) {
        // A BMP stored top row first reports its height negated.
        if (height < 0 && height != INT_MIN) height = -height;
        if (width < 1 || height < 1) return "image with no pixels";
        if (!withinLimit(width, height)) return TOO_LARGE;
        if (leastPixelBytes(data, size, width, height) > size) return TRUNCATED;
    }
    bool wantedMore = false;
    unsigned char* pixels =
        stbLoadCounted(data, length, &width, &height, &fileChannels, channels, &wantedMore);
    if (!pixels) {
        // Some damaged files fail without a reason.
        const char* reason = stbi_failure_reason();
        return reason ? reason : "corrupt image data";
    }
    if (wantedMore) {
        stbi_image_free(pixels);
        return TRUNCATED;
    }
    out = {pixels, width, height, fileChannels, fileChannels == 2 || fileChannels == 4};
    return {};
}
