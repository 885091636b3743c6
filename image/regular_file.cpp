#include "image/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

std::string tooLong(std::size_t limit, const char* what) {
    return std::string("longer than any ") + what + " (" + std::to_string(limit) +
           " bytes at most)";
}

// The system's reason for `error`, noted in `systemError`.
std::string systemReason(int error, int& systemError) {
    systemError = error;
    return std::strerror(error);
}

std::string readWhole(const char* path, std::size_t limit, const char* what,
                      std::vector<unsigned char>& bytes, int& systemError) {
    // Non-blocking, so that a pipe with no writer is refused at once instead of waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemReason(errno, systemError);
    FileCloser closer{fd};
    struct stat status;
    if (fstat(fd, &status) != 0) return systemReason(errno, systemError);
    if (S_ISDIR(status.st_mode)) return systemReason(EISDIR, systemError);
    if (!S_ISREG(status.st_mode))
        return std::string("not a regular file but ") + fileKind(status.st_mode);
    if (std::uintmax_t(status.st_size) > limit)
        return "file of " + std::to_string(std::uintmax_t(status.st_size)) + " bytes, " +
               tooLong(limit, what);
    // The length fstat gives is only a first guess: files under /proc say 0 and files can grow.
    bytes.resize(std::size_t(status.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > limit) return "file " + tooLong(limit, what);
            bytes.resize(size < limit / 2 ? size * 2 : limit + 1);
        }
        const ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemReason(errno, systemError);
        if (got == 0) break;
        size += std::size_t(got);
    }
    bytes.resize(size);
    return {};
}

}  // namespace

const char* fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file of data";
}

std::string readRegularFile(const char* path, std::size_t limit, const char* what,
                            std::vector<unsigned char>& bytes, int* systemError) {
    bytes.clear();
    int error = 0;
    std::string reason = readWhole(path, limit, what, bytes, error);
    if (systemError) *systemError = error;
    if (!reason.empty()) bytes = {};
    return reason;
}
