#include "occupancy/map_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "image/output_file.h"
#include "image/png_writer.h"
#include "image/printable_text.h"
#include "occupancy/occupancy_map.h"

namespace {

constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};
// The kernel's own limit on the links one name may lead through.
constexpr int MAX_LINKS = 40;

// The temporary file of the write under way, for the signal handler. Both change only while the
// ending signals are held back, so the handler never sees them half made.
std::string temporaryName;
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryExists) unlink(temporaryName.c_str());
    // The handler was reset on entry: once it returns, the signal ends the program as usual.
    raise(signal);
}

// Holds back the ending signals while it lives.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : ENDING_SIGNALS) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t before_;
};

std::string systemReason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool statOutput(const std::string& output, struct stat& file) {
    return output == "-" ? fstat(STDOUT_FILENO, &file) == 0 : stat(output.c_str(), &file) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How OUTPUT is written: into the file found there as it is, or whole under a temporary name
// beside `path` and renamed over it.
struct OutputTarget {
    std::string path;
    bool direct = false;
};

std::string readLink(const std::string& path, std::size_t size, std::string& text) {
    for (;;) {
        text.resize(size + 1);
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length < 0) return systemReason("cannot read the link");
        if (std::size_t(length) < text.size()) {
            text.resize(std::size_t(length));
            return {};
        }
        size = text.size() * 2;
    }
}

// Follows the links from `output` to what a write must go to.
std::string findTarget(const std::string& output, OutputTarget& target) {
    std::string path = output;
    for (int link = 0;; ++link) {
        struct stat entry;
        if (lstat(path.c_str(), &entry) != 0) {
            // Nothing there yet: the rename makes it.
            if (errno != ENOENT) return systemReason("cannot look at it");
            target = {path, false};
            return {};
        }
        if (!S_ISLNK(entry.st_mode)) {
            target = {path, !S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)};
            return {};
        }
        struct stat end;
        const bool leads = stat(path.c_str(), &end) == 0;
        if (leads && !S_ISREG(end.st_mode) && !S_ISDIR(end.st_mode)) {
            target = {path, true};
            return {};
        }
        if (link == MAX_LINKS) {
            errno = ELOOP;
            return systemReason("cannot follow it");
        }
        std::string next;
        const std::string reason = readLink(path, std::size_t(entry.st_size), next);
        if (!reason.empty()) return reason;
        const std::size_t slash = path.rfind('/');
        if (!next.empty() && next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        // The links of /proc lead to a file since deleted or renamed by its old name: such a file
        // can only be written through the link.
        struct stat named;
        if (leads && (stat(next.c_str(), &named) != 0 || !sameFile(named, end))) {
            target = {path, true};
            return {};
        }
        path = next;
    }
}

std::string writeAndClose(const OccupancyMap& map, std::FILE* file) {
    std::string reason = writeMapPng(map, file);
    if (std::fclose(file) != 0 && reason.empty()) reason = systemReason("cannot write");
    return reason;
}

std::string writeDirect(const OccupancyMap& map, const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemReason("cannot open it");
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const std::string reason = systemReason("cannot write");
        close(fd);
        return reason;
    }
    return writeAndClose(map, file);
}

std::string writeReplacing(const OccupancyMap& map, const std::string& path) {
    WholeFile file;
    bool created;
    {
        EndingSignalsHeld held;
        created = file.create(path, WholeFile::Temporary::UNIQUE);
        if (created) {
            temporaryName = file.temporaryPath();
            temporaryExists = 1;
        }
    }
    if (!created) return systemReason("cannot create a file beside it");
    std::string reason = writeMapPng(map, file.stream());
    if (reason.empty() && !file.close()) reason = systemReason("cannot write");
    EndingSignalsHeld held;
    if (reason.empty() && !file.putInPlace()) reason = systemReason("cannot put it in place");
    file.discard();
    temporaryExists = 0;
    return reason;
}

}  // namespace

bool isStandardOutput(const std::string& output) {
    return output == "-" || isSameFile("-", output);
}

bool isSameFile(const std::string& output, const std::string& path) {
    struct stat a, b;
    return statOutput(output, a) && stat(path.c_str(), &b) == 0 && sameFile(a, b);
}

void removeTemporaryOnEndingSignals() {
    for (int signal : ENDING_SIGNALS) {
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeTemporaryAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
}

std::string writeMapOutput(const OccupancyMap& map, const std::string& output) {
    if (output == "-") return writeMapPng(map, stdout);
    OutputTarget target;
    std::string reason = findTarget(output, target);
    if (!reason.empty()) return reason;
    reason = target.direct ? writeDirect(map, target.path) : writeReplacing(map, target.path);
    if (!reason.empty() && target.path != output)
        reason = "it links to " + printableName(target.path) + ": " + reason;
    return reason;
}
