/*
 * Opens the file once and takes its type and length from that descriptor with fstat, so the checks
 * and the read concern the same file even if the path is replaced meanwhile. A refusal comes back
 * as a FileContent with no bytes and its reason set, and the descriptor closes on every way out.
 */
#include "world/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

FileContent refused(FileRefusal refusal, int error = 0) {
    FileContent content;
    content.refusal = refusal;
    content.error = error;
    return content;
}

}  // namespace

FileContent readRegularFile(const char* path, std::size_t limit) {
    // Non-blocking, so that a pipe with no writer is refused at once instead of waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refused(FileRefusal::UNREADABLE, errno);
    FileCloser closer{fd};
    struct stat status;
    if (fstat(fd, &status) != 0) return refused(FileRefusal::UNREADABLE, errno);
    if (S_ISDIR(status.st_mode)) return refused(FileRefusal::DIRECTORY);
    if (!S_ISREG(status.st_mode)) {
        FileContent content = refused(FileRefusal::NOT_REGULAR);
        content.mode = status.st_mode;
        return content;
    }
    if (std::uintmax_t(status.st_size) > limit) {
        FileContent content = refused(FileRefusal::TOO_LONG);
        content.length = std::uintmax_t(status.st_size);
        return content;
    }
    // The length fstat gives is only a first guess: files under /proc say 0 and files can grow.
    FileContent content;
    // The spare byte gives the read that finds the end somewhere to go: a 10-byte file gets 11,
    // the first read can take 10 and the next returns 0 without growing the buffer.
    content.bytes.resize(std::size_t(status.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == content.bytes.size()) {
            if (size > limit) return refused(FileRefusal::TOO_LONG);
            // With a limit of 100, a full buffer of 32 grows to 64 and then to 101, never further:
            // filling the byte past the limit is what proves the file too long.
            content.bytes.resize(size < limit / 2 ? size * 2 : limit + 1);
        }
        const ssize_t got = read(fd, content.bytes.data() + size, content.bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(FileRefusal::UNREADABLE, errno);
        if (got == 0) break;
        size += std::size_t(got);
    }
    content.bytes.resize(size);
    return content;
}
