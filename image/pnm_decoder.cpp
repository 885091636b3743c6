// PBM, PGM, PPM and PAM maps, read through libnetpbm. Samples of more than 8 bits are scaled to 8.

#include <pam.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/map_formats.h"

// libnetpbm reports a fault by calling pm_error, which by default prints the message and ends
// the process. Here its message is kept instead, and pm_error jumps back (longjmp) to the call
// that reached the library. The functions that set the jump point hold nothing that needs a
// destructor, so the jump skips only the library's own frames.

namespace {

char libraryMessage[512];

void keepMessage(const char* message) {
    std::snprintf(libraryMessage, sizeof libraryMessage, "%s", message);
}

void dropMessage(const char*) {}

void prepareLibrary() {
    static bool ready = false;
    if (ready) return;
    pm_init("robotnav", 0);
    pm_setusererrormsgfn(keepMessage);
    // Its warnings would reach standard error unasked.
    pm_setusermessagefn(dropMessage);
    ready = true;
}

struct FileCloser {
    std::FILE* file;
    ~FileCloser() { std::fclose(file); }
};

// Reads the header into `header`; false when the library refused it.
bool readHeader(std::FILE* file, struct pam* header) {
    jmp_buf jump;
    jmp_buf* previous = nullptr;
    pm_setjmpbufsave(&jump, &previous);
    if (setjmp(jump) != 0) {
        pm_setjmpbuf(previous);
        return false;
    }
    pnm_readpaminit(file, header, sizeof(struct pam));
    pm_setjmpbuf(previous);
    return true;
}

unsigned char toByte(sample value, sample maxval) {
    if (maxval == 255) return value > 255 ? 255 : static_cast<unsigned char>(value);
    const sample scaled = (value * 255 + maxval / 2) / maxval;
    return scaled > 255 ? 255 : static_cast<unsigned char>(scaled);
}

// Reads every row into `buffer` and hands it to `rows`, `channels` (3 or 4) bytes a pixel, grey
// spread over red, green and blue, and alpha 255 where the file has none; false when the library
// refused a row.
bool readRows(const struct pam* header, int channels, unsigned char* buffer, MapRows& rows) {
    jmp_buf jump;
    jmp_buf* previous = nullptr;
    tuple* volatile row = nullptr;
    pm_setjmpbufsave(&jump, &previous);
    if (setjmp(jump) != 0) {
        if (row) pnm_freepamrow(row);
        pm_setjmpbuf(previous);
        return false;
    }
    row = pnm_allocpamrow(header);
    const bool grey = header->color_depth == 1;
    const std::size_t width = std::size_t(header->width);
    for (int y = 0; y < header->height; ++y) {
        pnm_readpamrow(header, row);
        unsigned char* out = buffer;
        for (std::size_t x = 0; x < width; ++x, out += channels) {
            for (unsigned c = 0; c < 3; ++c) out[c] = toByte(row[x][grey ? 0 : c], header->maxval);
            if (channels == 4)
                out[3] = header->have_opacity
                             ? toByte(row[x][header->opacity_plane], header->maxval)
                             : 255;
        }
        rows.row(y, buffer);
    }
    pnm_freepamrow(row);
    pm_setjmpbuf(previous);
    return true;
}

// The fewest bytes that the pixels of the image the header describes can take.
std::size_t leastPixelBytes(const struct pam& header) {
    const std::size_t pixels = std::size_t(header.width) * std::size_t(header.height);
    const std::size_t samples = pixels * header.depth;
    switch (header.format) {
        case RPBM_FORMAT:
            return (std::size_t(header.width) + 7) / 8 * std::size_t(header.height);
        case PBM_FORMAT:
            // Plain bits need no space between them.
            return pixels;
        case PGM_FORMAT:
        case PPM_FORMAT:
            // A digit a sample and a space between samples.
            return 2 * samples - 1;
        default:
            return samples * header.bytes_per_sample;
    }
}

std::string checkHeader(const struct pam& header, std::size_t remaining) {
    if (header.width < 1 || header.height < 1) return "image with no pixels";
    if (!withinLimit(header.width, header.height)) return TOO_LARGE;
    const bool grey = header.color_depth == 1, colour = header.color_depth == 3;
    if (!header.visual || !(grey || colour) ||
        header.depth != header.color_depth + (header.have_opacity ? 1 : 0))
        return "PAM of depth " + std::to_string(header.depth) + " and tuple type '" +
               header.tuple_type + "': not grey or colour, with or without alpha";
    if (remaining < leastPixelBytes(header)) return TRUNCATED;
    return {};
}

std::string libraryReason() {
    if (!libraryMessage[0]) return "not a readable PBM, PGM, PPM or PAM image";
    // The library's own words for data that ends early do not say so plainly.
    if (std::strstr(libraryMessage, "EOF")) return TRUNCATED;
    return libraryMessage;
}

}  // namespace

std::string decodePnmRows(std::FILE* file, std::size_t size, int channels, MapRows& rows,
                          int& systemError) {
    prepareLibrary();
    libraryMessage[0] = '\0';
    struct pam header;
    std::memset(&header, 0, sizeof header);
    if (!readHeader(file, &header)) return libraryReason();
    const long position = std::ftell(file);
    const std::size_t remaining =
        position < 0 || std::size_t(position) > size ? 0 : size - std::size_t(position);
    std::string reason = checkHeader(header, remaining);
    if (!reason.empty()) return reason;
    if (!rows.begin(header.width, header.height, int(header.depth), bool(header.have_opacity))) {
        systemError = ENOMEM;
        return std::strerror(ENOMEM);
    }
    std::vector<unsigned char> buffer(std::size_t(header.width) * channels);
    if (!readRows(&header, channels, buffer.data(), rows)) return libraryReason();
    return {};
}

std::string decodePnmRows(const unsigned char* data, std::size_t size, int channels, MapRows& rows,
                          int& systemError) {
    // Read only: the data is never written through this stream.
    std::FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (!file) {
        systemError = errno;
        return std::strerror(systemError);
    }
    const FileCloser closer{file};
    return decodePnmRows(file, size, channels, rows, systemError);
}

std::string decodePnm(const unsigned char* data, std::size_t size, DecodedMap& out, int channels) {
    // The rows gathered into one image.
    class WholeImage : public MapRows {
      public:
        explicit WholeImage(int channels) : channels_(channels) {}
        bool begin(int width, int height, int fileChannels, bool alpha) override {
            stride_ = std::size_t(width) * channels_;
            image_ = {static_cast<unsigned char*>(std::malloc(stride_ * height)), width, height,
                      fileChannels, alpha};
            return image_.pixels != nullptr;
        }
        void row(int y, const unsigned char* pixels) override {
            std::memcpy(image_.pixels + y * stride_, pixels, stride_);
        }
        DecodedMap image_;

      private:
        int channels_;
        std::size_t stride_ = 0;
    } whole(channels);
    int systemError = 0;
    const std::string reason = decodePnmRows(data, size, channels, whole, systemError);
    if (!reason.empty()) {
        std::free(whole.image_.pixels);
        out.systemError = systemError;
        return reason;
    }
    out = whole.image_;
    return {};
}
