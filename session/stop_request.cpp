#include "session/stop_request.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

#include "session/exit_status.h"

namespace {

volatile std::sig_atomic_t running = 0;
volatile std::sig_atomic_t stopped = 0;
// The self-pipe: the handler writes a byte into [1], poll watches [0].
int stopPipe[2] = {-1, -1};

// "PROGRAM: interrupted while loading, nothing written", made before any signal can come.
char loadingMessage[160];
std::size_t loadingMessageLength = 0;

extern "C" void onStopSignal(int) {
    if (!running) {
        // Only async-signal-safe calls: nothing is open for writing yet.
        const ssize_t ignored = write(2, loadingMessage, loadingMessageLength);
        (void)ignored;
        _exit(EXIT_INTERRUPTED);
    }
    stopped = 1;
    if (stopPipe[1] >= 0) {
        const int saved = errno;
        const ssize_t ignored = write(stopPipe[1], "", 1);
        (void)ignored;
        errno = saved;
    }
}

}  // namespace

void installStopHandlers(const char* program) {
    const int length = std::snprintf(loadingMessage, sizeof loadingMessage,
                                     "%s: interrupted while loading, nothing written\n", program);
    loadingMessageLength = std::min(sizeof loadingMessage - 1, std::size_t(std::max(length, 0)));
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that the outputs' stdio calls never see EINTR; poll ends early all the same.
    action.sa_flags = SA_RESTART;
    // SIGHUP too: a closed terminal ends a run as Ctrl-C does, with the outputs so far.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A controller that stops reading shows as a failed write, not as a signal that ends the run
    // with nothing written.
    std::signal(SIGPIPE, SIG_IGN);
}

void beginRun() {
    running = 1;
}

bool stopRequested() {
    return stopped != 0;
}

int stopRequestFd() {
    return stopPipe[0];
}
