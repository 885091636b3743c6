#include "occupancy/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
};

}  // namespace

std::string readInputFile(const std::string& path, std::size_t limit,
                          std::vector<unsigned char>& content) {
    content.clear();
    // Without O_NONBLOCK opening a pipe with no writer would wait for one for ever.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    FdCloser closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return "a directory, not a file";
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    if (status.st_size < 0 || std::size_t(status.st_size) > limit)
        return "larger than " + std::to_string(limit >> 20) + " MiB";
    // One byte more than the limit shows a file that grew while it was read.
    content.resize(std::size_t(status.st_size) + 1);
    std::size_t got = 0;
    while (got < content.size()) {
        ssize_t n = read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            content.clear();
            return std::strerror(error);
        }
        if (n == 0) break;
        got += std::size_t(n);
        if (got > limit) {
            content.clear();
            return "larger than " + std::to_string(limit >> 20) + " MiB";
        }
    }
    content.resize(got);
    return {};
}
