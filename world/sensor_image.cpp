#include "world/sensor_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "world/map_decoder.h"

SensorImage::SensorImage(const char* path) {
    DecodedMap decoded;
    std::string reason = loadMapFile(path, decoded);
    if (!reason.empty()) {
        std::fprintf(stderr, "Can't load sensor image file '%s': %s\n", path, reason.c_str());
        std::abort();
    }
    pixels = decoded.pixels;
    width = decoded.width;
    height = decoded.height;
    channels = decoded.channels;
}

SensorImage::SensorImage(const unsigned char* rgb, int width, int height)
    : width(width), height(height), channels(3) {
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    pixels = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (bytes) std::memcpy(pixels, rgb, bytes);
}

SensorImage::SensorImage(SensorImage&& other) noexcept
    : pixels(other.pixels), width(other.width), height(other.height), channels(other.channels) {
    other.pixels = nullptr;
}

SensorImage::~SensorImage() {
    std::free(pixels);
}
