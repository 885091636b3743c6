/*
 * Opens a path without waiting, judges the opened file by its kind and length, then either hands
 * the descriptor over or reads it to the end into memory. Both public functions go through
 * openChecked, so they refuse the same files in the same words. An empty string means success
 * throughout, and the errno behind a refusal travels separately, staying 0 when the reason is not
 * the system's.
 */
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

// The checks use the descriptor, not the path, so the file judged is the one later read even if
// the name changes meanwhile. On every refusal fd is -1 and the caller has nothing to close.
std::string openChecked(const char* path, std::size_t limit, const char* what, int& fd,
                        std::size_t& size, int& systemError) {
    // Non-blocking, so that a pipe with no writer is refused at once instead of waited on.
    fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemReason(errno, systemError);
    struct stat status;
    std::string reason;
    if (fstat(fd, &status) != 0)
        reason = systemReason(errno, systemError);
    else if (S_ISDIR(status.st_mode))
        reason = systemReason(EISDIR, systemError);
    else if (!S_ISREG(status.st_mode))
        reason = std::string("not a regular file but ") + fileKind(status.st_mode);
    else if (std::uintmax_t(status.st_size) > limit)
        reason = "file of " + std::to_string(std::uintmax_t(status.st_size)) + " bytes, " +
                 tooLong(limit, what);
    if (!reason.empty()) {
        close(fd);
        fd = -1;
    }
    size = reason.empty() ? std::size_t(status.st_size) : 0;
    return reason;
}

std::string readWhole(const char* path, std::size_t limit, const char* what,
                      std::vector<unsigned char>& bytes, int& systemError) {
    int fd = -1;
    std::size_t length = 0;
    const std::string refused = openChecked(path, limit, what, fd, length, systemError);
    if (!refused.empty()) return refused;
    FileCloser closer{fd};
    // The length fstat gives is only a first guess: files under /proc say 0 and files can grow.
    bytes.resize(length + 1);
    std::size_t size = 0;
    for (;;) {
        // Growing before each read keeps room for at least one byte, so a read of 0 means the end
        // of the file. With a limit of 100, a full buffer goes from 32 to 64 to 101 bytes: filling
        // the last one proves the file too long.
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

std::string openRegularFile(const char* path, std::size_t limit, const char* what, int& fd,
                            std::size_t& size, int& systemError) {
    systemError = 0;
    return openChecked(path, limit, what, fd, size, systemError);
}

std::string readRegularFile(const char* path, std::size_t limit, const char* what,
                            std::vector<unsigned char>& bytes, int* systemError) {
    bytes.clear();
    int error = 0;
    std::string reason = readWhole(path, limit, what, bytes, error);
    if (systemError) *systemError = error;
    // A read that fails midway leaves the buffer sized and partly filled.
    if (!reason.empty()) bytes = {};
    return reason;
}
