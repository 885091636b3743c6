#pragma once

#include "image/map_decoder.h"

// The obstacle map as loaded: 8-bit RGB, 3 bytes per pixel, top row first.
struct SensorImage {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // The file's own channel count; the pixel buffer holds 3 bytes per pixel whatever it says.
    int channels = 0;

    // Loads the image file at `path`. On failure writes
    // "Can't load sensor image file '<path>': <reason>" to standard error and aborts.
    explicit SensorImage(const char* path);
    // Copies an RGB buffer given top row first (for maps made in memory).
    SensorImage(const unsigned char* rgb, int width, int height);
    // Takes over the pixels of a map decoded as RGB, leaving `decoded` empty.
    explicit SensorImage(DecodedMap&& decoded) noexcept;

    SensorImage(SensorImage&& other) noexcept;
    // A copy of the pixels: a copied world (a planner's look ahead) has a map of its own.
    SensorImage(const SensorImage& other);
    SensorImage& operator=(const SensorImage&) = delete;
    SensorImage& operator=(SensorImage&&) = delete;
    ~SensorImage();
};

// Writes "Can't load sensor image file '<path>': <reason>" to standard error and aborts: the end
// of a start-up whose map cannot be had, for whatever reason.
[[noreturn]] void refuseMapFile(const char* path, const char* reason);
