/*
 * Keeps output lost on descriptor 1 from passing as success. At startup closed descriptors are
 * filled with /dev/null and a closed standard output is noted in closedAtStart. The final flush
 * consults that flag, because writes to /dev/null succeed and would show no loss.
 */
#include "session/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "session/exit_status.h"

namespace {

bool closedAtStart = false;

}  // namespace

void openStandardDescriptors() {
    // Going upwards matters: by the time fd is reached, the lower descriptors are in use, so open
    // returns fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == 1) closedAtStart = true;
        // The lowest free descriptor: this one.
        open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

bool standardOutputReaderGone() {
    struct stat info {};
    if (fstat(1, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return false;
    // A pipe without a reader polls as an error, a socket whose peer has gone as a hang-up.
    pollfd out{1, POLLOUT, 0};
    return poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

int finishStandardOutput(const char* program, int status) {
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int error = closedAtStart ? EBADF : errno ? errno : EIO;
    if (!closedAtStart && flushed) return status;
    if (!closedAtStart && standardOutputReaderGone()) {
        // SIGPIPE may be ignored or blocked by now, as installStopHandlers ignores it; unless both
        // are undone, raise would return instead of ending the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    std::fprintf(stderr, "%s: can't write to standard output: %s\n", program, std::strerror(error));
    return status == EXIT_COMPLETED ? EXIT_OUTPUT_FAILED : status;
}
