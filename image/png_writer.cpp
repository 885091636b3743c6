/*
 * Encodes 8-bit grey or RGB pixels as PNG, to an open stream or to a path. For a path, the picture
 * goes to a temporary file beside the target, which is renamed over it only once closed without
 * error. A failed step skips the later ones, and the temporary file is then removed.
 */
#include "image/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string systemReason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string encodePng(std::FILE* file, const unsigned char* pixels, int width, int height,
                      int channels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr))
        return image.message[0] ? image.message : "the PNG encoder failed";
    return {};
}

}  // namespace

// umask reports the mask only by replacing it, for the whole process, so no other thread should
// create files meanwhile. A mask of 022 gives 0644.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string writePngFile(const std::string& path, const unsigned char* pixels, int width,
                         int height, int channels) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return systemReason("cannot create a file beside it");
    std::string reason;
    // mkstemp opens the file to its owner alone; this gives it the mode of an ordinarily created
    // file.
    if (fchmod(fd, newFileMode()) != 0) reason = systemReason("cannot set its mode");
    std::FILE* file = reason.empty() ? fdopen(fd, "wb") : nullptr;
    if (reason.empty() && !file) reason = systemReason("cannot write");
    // Once fdopen succeeds, the stream owns the descriptor and fclose closes it; otherwise it is
    // closed here.
    if (!file) close(fd);
    if (reason.empty()) reason = writePngStream(file, pixels, width, height, channels);
    if (file && std::fclose(file) != 0 && reason.empty()) reason = systemReason("cannot write");
    if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        reason = systemReason("cannot put it in place");
    if (!reason.empty()) unlink(temporary.c_str());
    return reason;
}

std::string writePngStream(std::FILE* file, const unsigned char* pixels, int width, int height,
                           int channels) {
    std::string reason = encodePng(file, pixels, width, height, channels);
    // A stream that refused bytes says why (the encoder itself only knows that a write failed).
    if (std::fflush(file) != 0 || std::ferror(file)) reason = systemReason("cannot write");
    return reason;
}
