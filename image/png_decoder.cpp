// PNG maps, through libpng's progressive reader: the file is handed over piece by piece and no
// more once the rows the header declares are in, so no amount of compressed data costs more than
// the map it describes.

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/map_formats.h"

namespace {

// Deflate's best case: 258 repeated bytes from two 1-bit codes, 1032 bytes out of each one in.
constexpr std::uint64_t DEFLATE_MAX_RATIO = 1032;

std::uint32_t be32(const unsigned char* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
           at[3];
}

// Bytes of compressed image data present in the file, chunk by chunk; a chunk that runs past the
// end counts for the bytes that are there.
std::uint64_t imageDataBytes(const unsigned char* data, std::size_t size) {
    std::uint64_t total = 0;
    std::size_t at = 8;
    while (size >= 8 && at <= size - 8) {
        const std::uint64_t length = be32(data + at);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            total += length < size - at - 8 ? length : size - at - 8;
        if (length > size - at - 8) break;
        at += 8 + std::size_t(length) + 4;
    }
    return total;
}

// Filtered bytes the header's image needs when it is not interlaced (interlacing needs more), or
// 0 when the header is not one libpng would read.
std::uint64_t filteredBytes(const unsigned char* data) {
    const std::uint64_t width = be32(data + 16), height = be32(data + 20);
    const int depth = data[24];
    int samples = 0;
    switch (data[25]) {
        case 0:
        case 3:
            samples = 1;
            break;
        case 2:
            samples = 3;
            break;
        case 4:
            samples = 2;
            break;
        case 6:
            samples = 4;
            break;
        default:
            return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
    return height * (1 + (width * samples * depth + 7) / 8);
}

// Compressed data is handed to libpng this many bytes at a time, and no more once the last row
// is in: whatever follows costs at most one piece's inflation.
constexpr std::size_t PIECE_BYTES = 16 * 1024;

// One decode's state, reached from libpng's callbacks.
struct PngJob {
    int channels;
    char reason[200];
    unsigned char* pixels;
    int width, height, fileChannels;
    // The last pass that holds pixels (0 when the image is not interlaced); libpng calls back for
    // every row of each pass, so the last row of that pass completes the image.
    int lastPass;
    bool complete;
    bool outOfMemory;
};

void setReason(PngJob& job, const char* text) {
    std::snprintf(job.reason, sizeof job.reason, "%s", text);
}

PngJob& jobOf(png_structp png) {
    return *static_cast<PngJob*>(png_get_progressive_ptr(png));
}

void onError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    setReason(*job, message);
    png_longjmp(png, 1);
}

// A warning goes on reading; if the image then stays incomplete, it was the reason.
void onWarning(png_structp png, png_const_charp message) {
    setReason(*static_cast<PngJob*>(png_get_error_ptr(png)), message);
}

// The header is in: the transforms to 8-bit RGB or RGBA, and the pixels.
void onInfo(png_structp png, png_infop info) {
    PngJob& job = jobOf(png);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    job.fileChannels =
        colour == PNG_COLOR_TYPE_PALETTE ? (transparency ? 4 : 3) : png_get_channels(png, info);
    // Grey and palette images become RGB, 16-bit samples keep their high byte.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16) png_set_strip_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (job.channels == 3) {
        // Expanding a palette brings its transparency along as alpha, dropped here too.
        if ((colour & PNG_COLOR_MASK_ALPHA) || transparency) png_set_strip_alpha(png);
    } else if (transparency) {
        png_set_tRNS_to_alpha(png);
    } else if (!(colour & PNG_COLOR_MASK_ALPHA)) {
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t(width) * job.channels;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected PNG row layout");
    job.lastPass = 0;
    for (int pass = 1; pass < passes && interlace != PNG_INTERLACE_NONE; ++pass)
        if (PNG_PASS_COLS(width, pass) > 0 && PNG_PASS_ROWS(height, pass) > 0) job.lastPass = pass;
    job.pixels = static_cast<unsigned char*>(std::calloc(stride * height, 1));
    if (!job.pixels) {
        job.outOfMemory = true;
        png_error(png, std::strerror(ENOMEM));
    }
    job.width = int(width);
    job.height = int(height);
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    PngJob& job = jobOf(png);
    if (number >= png_uint_32(job.height)) return;
    if (row)
        png_progressive_combine_row(
            png, job.pixels + std::size_t(number) * job.width * job.channels, row);
    if (pass == job.lastPass && number + 1 == png_uint_32(job.height)) job.complete = true;
}

// Feeds the file to libpng until the last row is in; true when it was.
bool runPng(const unsigned char* data, std::size_t size, PngJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (!png) {
        job.outOfMemory = true;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        job.outOfMemory = true;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_progressive_read_fn(png, &job, onInfo, onRow, nullptr);
    png_set_user_limits(png, MAP_MAX_EDGE, MAP_MAX_EDGE);
    // Text and colour profiles play no part in a map, and are compressed: left unread.
    static const png_byte UNREAD[] = "iCCP\0iTXt\0tEXt\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, UNREAD, 4);
    for (std::size_t at = 0; at < size && !job.complete;) {
        const std::size_t piece = size - at < PIECE_BYTES ? size - at : PIECE_BYTES;
        png_process_data(png, info, const_cast<png_bytep>(data + at), piece);
        at += piece;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (job.pixels && job.complete) return true;
    if (!job.reason[0]) setReason(job, TRUNCATED);
    return false;
}

}  // namespace

std::string decodePng(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    if (size < 33) return TRUNCATED;
    // libpng's words for a large size are its own; the map's limit is told in the map's words.
    if (be32(data + 16) > std::uint32_t(MAP_MAX_EDGE) ||
        be32(data + 20) > std::uint32_t(MAP_MAX_EDGE))
        return TOO_LARGE;
    if (imageDataBytes(data, size) * DEFLATE_MAX_RATIO < filteredBytes(data)) return TRUNCATED;
    PngJob job{channels, {}, nullptr, 0, 0, 0, 0, false, false};
    if (!runPng(data, size, job)) {
        std::free(job.pixels);
        return job.outOfMemory ? outOfMemory(out) : std::string(job.reason);
    }
    out = {job.pixels, job.width, job.height, job.fileChannels,
           job.fileChannels == 2 || job.fileChannels == 4};
    return {};
}
