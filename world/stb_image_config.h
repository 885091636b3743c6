#pragma once

// The map formats read through stb_image; JPEG has its own decoder. Its PNM, GIF and HDR
// loaders are left out: they misbehave on damaged files.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 16384
// Zero-filled buffers: a truncated file never leaves uninitialised bytes in a map.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(pointer, size) realloc(pointer, size)
#define STBI_FREE(pointer) free(pointer)

#include <stdlib.h>

#include <stb/stb_image.h>
