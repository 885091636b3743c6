#pragma once

// The map formats read through stb_image: BMP and TGA. JPEG, PNG, PSD and PNM have readers of
// their own; stb_image's PNM, GIF and HDR loaders are left out: they misbehave on damaged files.
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS MAP_MAX_EDGE
// Zero-filled buffers: a failed read never leaves uninitialised bytes in a map.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(pointer, size) realloc(pointer, size)
#define STBI_FREE(pointer) free(pointer)

#include <stdlib.h>

#include "image/map_decoder.h"
// After the limit it uses.
#include <stb/stb_image.h>

// Decodes as stbi_load_from_memory does, and tells in `wantedMore` whether the decoder asked for
// bytes beyond the end of the data: it reads those as zeros, so a truncated file would otherwise
// load as a different picture.
unsigned char* stbLoadCounted(const unsigned char* data, int size, int* width, int* height,
                              int* channels, int wanted, bool* wantedMore);
