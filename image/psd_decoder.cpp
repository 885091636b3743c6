// PSD maps: the merged image a PSD file ends with, 8 or 16 bits a sample in RGB mode, stored raw
// or run-length coded, channel after channel.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/map_formats.h"

namespace {

// The channels beyond red, green, blue and alpha are other layers' masks, not colour.
constexpr int COLOUR_PLANES = 4;
// A run-length packet: one count byte and at least one data byte, for at most 128 bytes.
constexpr std::uint64_t PACKET_MAX = 128;

struct Reader {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    bool truncated;

    std::uint32_t take(int bytes) {
        if (std::size_t(bytes) > size - at) {
            truncated = true;
            at = size;
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | data[at++];
        return value;
    }
    void skip(std::uint64_t bytes) {
        if (bytes > size - at) {
            truncated = true;
            at = size;
        } else {
            at += std::size_t(bytes);
        }
    }
};

// One channel's samples into every fourth byte of `plane`, keeping the high byte of 16-bit ones.
// Returns the reason it failed, or null.
const char* readPlane(Reader& in, bool packed, int sampleBytes, std::size_t count,
                      unsigned char* plane) {
    const std::uint64_t bytes = std::uint64_t(count) * sampleBytes;
    auto store = [&](std::uint64_t index, unsigned char value) {
        if (index % sampleBytes == 0) plane[index / sampleBytes * 4] = value;
    };
    if (!packed) {
        if (bytes > in.size - in.at) return TRUNCATED;
        for (std::uint64_t i = 0; i < bytes; ++i) store(i, in.data[in.at + i]);
        in.at += std::size_t(bytes);
        return nullptr;
    }
    std::uint64_t done = 0;
    while (done < bytes) {
        if (in.at >= in.size) return TRUNCATED;
        const unsigned header = in.data[in.at++];
        if (header == 128) continue;
        const std::uint64_t run = header < 128 ? header + 1 : 257 - header;
        if (run > bytes - done) return "bad RLE data";
        const std::uint64_t taken = header < 128 ? run : 1;
        if (taken > in.size - in.at) return TRUNCATED;
        for (std::uint64_t i = 0; i < run; ++i)
            store(done + i, in.data[in.at + (header < 128 ? i : 0)]);
        in.at += std::size_t(taken);
        done += run;
    }
    return nullptr;
}

// Colour stored over a white matte, as the merged image of a file with transparency holds it,
// back to the colour itself: c = (stored - 255 (1 - a)) / a. Colours the matte cannot have come
// from (those that would come out below 0) are black.
void removeWhiteMatte(unsigned char* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* pixel = pixels + i * 4;
        if (pixel[3] == 0 || pixel[3] == 255) continue;
        const float alpha = pixel[3] / 255.0f;
        const float inverse = 1.0f / alpha;
        const float matte = 255.0f * (1 - inverse);
        for (int k = 0; k < 3; ++k) {
            const float colour = pixel[k] * inverse + matte;
            pixel[k] = colour > 0.0f ? static_cast<unsigned char>(colour) : 0;
        }
    }
}

}  // namespace

std::string decodePsd(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    Reader in{data, size, 4, false};
    if (in.take(2) != 1) return in.truncated ? TRUNCATED : "Unsupported version of PSD image";
    in.skip(6);
    const int channelCount = int(in.take(2));
    const std::uint32_t height = in.take(4), width = in.take(4);
    const int depth = int(in.take(2)), mode = int(in.take(2));
    if (in.truncated) return TRUNCATED;
    if (channelCount < 1 || channelCount > 16) return "Unsupported number of channels in PSD image";
    if (width == 0 || height == 0) return "image with no pixels";
    if (width > std::uint32_t(MAP_MAX_EDGE) || height > std::uint32_t(MAP_MAX_EDGE))
        return TOO_LARGE;
    if (depth != 8 && depth != 16) return "PSD bit depth is not 8 or 16 bit";
    if (mode != 3) return "PSD is not in RGB color format";
    // Colour mode data, image resources, layers and masks: none of them is the merged image.
    for (int section = 0; section < 3; ++section) in.skip(in.take(4));
    const std::uint32_t compression = in.take(2);
    if (in.truncated) return TRUNCATED;
    if (compression > 1) return "PSD has an unknown compression format";

    const bool packed = compression == 1;
    const int sampleBytes = depth / 8;
    const int planes = channelCount < COLOUR_PLANES ? channelCount : COLOUR_PLANES;
    const std::size_t count = std::size_t(width) * height;
    const std::uint64_t planeBytes = std::uint64_t(count) * sampleBytes;
    // Run-length data starts with two bytes of length for each row of each channel.
    if (packed) in.skip(std::uint64_t(height) * channelCount * 2);
    const std::uint64_t least =
        planes * (packed ? (planeBytes + PACKET_MAX - 1) / PACKET_MAX * 2 : planeBytes);
    if (in.truncated || least > size - in.at) return TRUNCATED;

    auto* pixels = static_cast<unsigned char*>(std::malloc(count * 4));
    if (!pixels) return outOfMemory(out);
    for (int plane = 0; plane < COLOUR_PLANES; ++plane) {
        if (plane >= planes) {
            // Missing colour is none; missing alpha is opaque.
            for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + plane] = plane == 3 ? 255 : 0;
            continue;
        }
        if (const char* reason = readPlane(in, packed, sampleBytes, count, pixels + plane)) {
            std::free(pixels);
            return reason;
        }
    }
    if (channelCount >= 4) removeWhiteMatte(pixels, count);
    if (channels == 3)
        for (std::size_t i = 0; i < count; ++i) std::memmove(pixels + i * 3, pixels + i * 4, 3);
    // Every PSD is read as four channels, whatever the file holds; only a channel beyond the
    // colour ones is alpha.
    out = {pixels, int(width), int(height), COLOUR_PLANES, channelCount > 3};
    return {};
}
