/*
 * Owns the map's pixels as one malloc buffer, which a move hands on and a copy duplicates. Loading
 * from a path goes through loadOrRefuse, which returns only with a decoded map, as a failure ends
 * the process.
 */
#include "world/sensor_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

DecodedMap loadOrRefuse(const char* path) {
    DecodedMap decoded;
    std::string reason = loadMapFile(path, decoded);
    if (!reason.empty()) refuseMapFile(path, reason.c_str());
    return decoded;
}

}  // namespace

void refuseMapFile(const char* path, const char* reason) {
    std::fprintf(stderr, "Can't load sensor image file '%s': %s\n", path, reason);
    std::abort();
}

SensorImage::SensorImage(const char* path) : SensorImage(loadOrRefuse(path)) {}

SensorImage::SensorImage(DecodedMap&& decoded) noexcept
    : pixels(decoded.pixels),
      width(decoded.width),
      height(decoded.height),
      channels(decoded.channels) {
    // The destructor passes the buffer to std::free, so it must come from malloc and have one
    // owner; clearing decoded gives up its claim.
    decoded = {};
}

SensorImage::SensorImage(const unsigned char* rgb, int width, int height)
    : width(width), height(height), channels(3) {
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    // malloc(0) may return null, which the next line would take for lack of memory, so an empty
    // map asks for one byte.
    pixels = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (!pixels) throw std::bad_alloc();
    if (bytes) std::memcpy(pixels, rgb, bytes);
}

SensorImage::SensorImage(const SensorImage& other)
    : SensorImage(other.pixels, other.width, other.height) {
    // The constructor delegated to sets 3; the file's own count replaces it.
    channels = other.channels;
}

SensorImage::SensorImage(SensorImage&& other) noexcept
    : pixels(other.pixels), width(other.width), height(other.height), channels(other.channels) {
    other.pixels = nullptr;
}

SensorImage::~SensorImage() {
    std::free(pixels);
}
