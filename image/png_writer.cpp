/*
 * Encodes grey or RGB pixels as PNG through libpng's simplified API. writePngFile wraps
 * writePngStream in a WholeFile, going on to close and rename only while the reason is still
 * empty.
 */
#include "image/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/output_file.h"

namespace {

std::string systemReason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string encodePng(std::FILE* file, const unsigned char* pixels, int width, int height,
                      int channels) {
    png_image image;
    // Zeroing also leaves the `opaque` pointer null, as libpng requires before a write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    // The first 0 says the samples are 8-bit already, the second that rows are packed: a 100-pixel
    // RGB row takes 300 bytes.
    if (!png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr))
        return image.message[0] ? image.message : "the PNG encoder failed";
    return {};
}

}  // namespace

std::string writePngFile(const std::string& path, const unsigned char* pixels, int width,
                         int height, int channels) {
    // On an early failure its destructor removes the temporary.
    WholeFile file;
    if (!file.create(path, WholeFile::Temporary::UNIQUE))
        return systemReason("cannot create a file beside it");
    std::string reason = writePngStream(file.stream(), pixels, width, height, channels);
    if (reason.empty() && !file.close()) reason = systemReason("cannot write");
    if (reason.empty() && !file.putInPlace()) reason = systemReason("cannot put it in place");
    return reason;
}

// The stream stays open for the caller, who must still close it.
std::string writePngStream(std::FILE* file, const unsigned char* pixels, int width, int height,
                           int channels) {
    std::string reason = encodePng(file, pixels, width, height, channels);
    // A stream that refused bytes says why (the encoder itself only knows that a write failed).
    if (std::fflush(file) != 0 || std::ferror(file)) reason = systemReason("cannot write");
    return reason;
}
