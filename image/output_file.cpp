/*
 * Opens, closes and renames output files, working on POSIX descriptors wrapped in stdio streams. A
 * WholeFile gets its temporary from create or adopt, which set made_; the caller fills the stream,
 * and putInPlace closes it, renames it and ends in discard, which the destructor runs too. made_
 * alone decides whether discard unlinks, so it must be true just while the object owns a temporary
 * on disk. Failures inside WholeFile travel through errno, which is why errno is saved and
 * restored around cleanup.
 */
#include "image/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Takes ownership of `fd`: when no stream can be made the descriptor is closed here, so callers
// must not close it again.
std::FILE* streamOf(int fd) {
    std::FILE* file = fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

std::FILE* createTemporaryFile(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    // O_EXCL makes the open fail if something reappears at the name after the unlink, rather than
    // reuse it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : streamOf(fd);
}

std::FILE* openNamedFile(const std::string& path, bool& created, std::string& problem) {
    created = true;
    // O_EXCL is what tells a new file from an existing one: success here means this call made it.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Something is there already (a file, a device, a pipe, a link): written as it is,
        // without waiting for a reader of a pipe.
        created = false;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    }
    struct stat file;
    if (fd >= 0 && fstat(fd, &file) != 0) {
        const int error = errno;
        close(fd);
        fd = -1;
        errno = error;
    }
    if (fd < 0) {
        const int error = errno;
        // ENXIO can also come from a device, so the path is checked to be a pipe before the
        // message says so.
        problem = error == ENXIO && stat(path.c_str(), &file) == 0 && S_ISFIFO(file.st_mode)
                      ? "a pipe that no program reads"
                      : std::strerror(error);
        return nullptr;
    }
    if (S_ISREG(file.st_mode) && !created && ftruncate(fd, 0) != 0) {
        problem = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // Non-blocking mode served the open alone; left on, a write to a full pipe would fail with
    // EAGAIN instead of waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = streamOf(fd);
    if (!stream) problem = std::strerror(errno);
    return stream;
}

std::string closeFile(std::FILE* file) {
    if (!file) return "";
    // Read before fclose, after which the stream may not be touched; an earlier failed write can
    // leave fclose itself succeeding.
    const bool failed = std::ferror(file) != 0;
    const int closed = std::fclose(file);
    const int error = errno;
    if (failed || closed != 0) return std::strerror(error ? error : EIO);
    return "";
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string writeTemporaryFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = createTemporaryFile(path);
    if (!file) return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    // The first failure is the one reported: fclose's errno counts only when the write went
    // through.
    if (!closed && written) error = errno;
    if (!written || !closed) return std::strerror(error ? error : EIO);
    return "";
}

bool WholeFile::create(const std::string& place, Temporary temporary) {
    discard();
    place_ = place;
    if (temporary == Temporary::PART) {
        temporary_ = place + ".part";
        stream_ = createTemporaryFile(temporary_);
        made_ = stream_ != nullptr;
        return made_;
    }
    temporary_ = place + ".XXXXXX";
    // mkstemp replaces the six X's inside temporary_ itself, so the member then holds the real
    // name for the rename or unlink.
    const int fd = mkstemp(temporary_.data());
    if (fd < 0) return false;
    made_ = true;
    // mkstemp makes the file for its owner alone; an output gets what any new file gets.
    if (fchmod(fd, newFileMode()) != 0) {
        const int error = errno;
        ::close(fd);
        discard();
        errno = error;
        return false;
    }
    stream_ = streamOf(fd);
    if (!stream_) {
        const int error = errno;
        discard();
        errno = error;
    }
    return stream_ != nullptr;
}

// No stream is set, so close() succeeds at once and putInPlace goes straight to the rename.
void WholeFile::adopt(const std::string& place, const std::string& temporary) {
    discard();
    place_ = place;
    temporary_ = temporary;
    made_ = true;
}

bool WholeFile::close() {
    std::FILE* stream = stream_;
    // Forgotten before fclose, so that a later discard does not close the stream twice.
    stream_ = nullptr;
    if (!stream) return true;
    const bool failed = std::ferror(stream) != 0;
    const bool closed = std::fclose(stream) == 0;
    if (failed && closed) errno = EIO;
    return !failed && closed;
}

bool WholeFile::putInPlace() {
    // The rename runs only after a successful close, so a file cut short by a full disk never
    // replaces the old one.
    bool placed = close() && std::rename(temporary_.c_str(), place_.c_str()) == 0;
    const int error = errno;
    if (placed) made_ = false;
    discard();
    errno = error;
    return placed;
}

void WholeFile::discard() {
    const int error = errno;
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (made_) unlink(temporary_.c_str());
    made_ = false;
    errno = error;
}

bool putInPlace(const std::string& temporary, const std::string& place) {
    WholeFile file;
    file.adopt(place, temporary);
    return file.putInPlace();
}

mode_t newFileMode() {
    // The mask can be read only by setting it, so it is zero for a moment for the whole process. A
    // mask of 022 gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
