// The one translation unit that compiles the stb_image decoders used for maps.
#define STB_IMAGE_IMPLEMENTATION
#include "image/stb_image_config.h"

#include <string.h>

namespace {

// The data as stb_image's callbacks see it. stb_image refills its own buffer in blocks of
// whatever is left, so only a refill that finds nothing asks for more than there is; any other
// read wants all it asks for.
struct CountedSource {
    const unsigned char* data;
    int size;
    int at;
    stbi__context* context;
    bool wantedMore;
};

int readCounted(void* user, char* into, int wanted) {
    auto* source = static_cast<CountedSource*>(user);
    const int left = source->size - source->at;
    const int count = wanted < left ? wanted : left;
    const bool refill = into == reinterpret_cast<char*>(source->context->buffer_start);
    if (refill ? count == 0 : count < wanted) source->wantedMore = true;
    memcpy(into, source->data + source->at, size_t(count));
    source->at += count;
    return count;
}

// Skipping past the end is not yet wanting bytes: a BMP's last row may lack its padding.
void skipCounted(void* user, int count) {
    auto* source = static_cast<CountedSource*>(user);
    source->at = count < source->size - source->at ? source->at + count : source->size;
}

int endCounted(void* user) {
    auto* source = static_cast<CountedSource*>(user);
    return source->at >= source->size;
}

}  // namespace

unsigned char* stbLoadCounted(const unsigned char* data, int size, int* width, int* height,
                              int* channels, int wanted, bool* wantedMore) {
    stbi__context context;
    CountedSource source{data, size, 0, &context, false};
    stbi_io_callbacks callbacks{readCounted, skipCounted, endCounted};
    stbi__start_callbacks(&context, &callbacks, &source);
    unsigned char* pixels =
        stbi__load_and_postprocess_8bit(&context, width, height, channels, wanted);
    *wantedMore = source.wantedMore;
    return pixels;
}
