/*
 * Creates a folder if needed, opens it and puts an exclusive flock on the descriptor, which the
 * destructor closes to let the lock go.
 */
#include "session/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/printable_text.h"

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

std::string FolderLock::take(const std::string& path, const std::string& whenHeld) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return printableName(path) + ": " + error.message();
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return printableName(path) + ": " + std::strerror(errno);
    // LOCK_NB answers at once instead of waiting for the holder; EWOULDBLOCK means held elsewhere,
    // other errors that locking itself failed.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return printableName(path) + ": " + whenHeld;
        return printableName(path) + ": cannot lock it: " + std::strerror(errno);
    }
    return "";
}
