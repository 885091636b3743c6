#include "session/controller_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "image/printable_text.h"
#include "session/child_process.h"
#include "session/stop_request.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll, rounded up so that a wait never ends early.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    const long long ms = (left.count() + 999) / 1000;
    return ms > 1000000 ? 1000000 : int(ms);
}

Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Waits until `fd` is ready for `events`, `deadline` passes or a stop is requested. Returns
// whether `fd` is ready.
bool awaitReady(int fd, short events, Clock::time_point deadline) {
    pollfd fds[2] = {{fd, events, 0}, {stopRequestFd(), POLLIN, 0}};
    for (;;) {
        if (stopRequested()) return false;
        const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, millisecondsUntil(deadline));
        if (ready > 0 && fds[0].revents != 0) return true;
        // poll waits at most a thousand seconds at a time: a longer deadline takes several.
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0 && Clock::now() >= deadline) return false;
    }
}

// An answer mostly comes within microseconds. Until then the wait yields the processor instead
// of sleeping, which would add the time it takes to wake up again to every exchange; past
// SPIN_WAIT it sleeps in poll until `deadline`. Returns whether `fd` has something to read.
constexpr auto SPIN_WAIT = std::chrono::microseconds(200);

bool awaitReadable(int fd, Clock::time_point deadline) {
    pollfd in{fd, POLLIN, 0};
    const Clock::time_point spinEnd = std::min(deadline, Clock::now() + SPIN_WAIT);
    while (Clock::now() < spinEnd) {
        if (poll(&in, 1, 0) > 0) return true;
        sched_yield();
    }
    return awaitReady(fd, POLLIN, deadline);
}

// Set when a child of this process ends: the controller, or one of the orphans it left, which
// come back to this process (the subreaper) and are reaped as they end.
volatile std::sig_atomic_t childEnded = 0;

extern "C" void onChildEnded(int) {
    childEnded = 1;
}

// The processes whose parent this process is, from the kernel's list of each of its threads'
// children; empty where /proc does not list them.
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        long long pid = 0;
        while (list >> pid) children.push_back(pid_t(pid));
    }
    return children;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

namespace {

// The controllers running, by process id: what one controller's reaping and ending of leftovers
// must spare.
std::vector<pid_t>& runningControllers() {
    static std::vector<pid_t> running;
    return running;
}

bool isController(pid_t pid) {
    const std::vector<pid_t>& running = runningControllers();
    return std::find(running.begin(), running.end(), pid) != running.end();
}

// Whether `pid` is another controller or in one's group.
bool isOtherControllers(pid_t pid, pid_t own) {
    if (pid == own) return false;
    if (isController(pid)) return true;
    const pid_t group = getpgid(pid);
    return group != own && isController(group);
}

}  // namespace

std::string ControllerProcess::launch(const std::string& command,
                                      const std::vector<std::string>& environment) {
    // What the controller starts and leaves behind comes back to this process when its parent
    // ends, so that ending the controller's group leaves no process unreaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction action {};
    action.sa_handler = onChildEnded;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
    if (pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        close(input[0]);
        close(input[1]);
        return std::string("no pipe: ") + std::strerror(error);
    }
    ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.words = {"sh", "-c", command};
    launch.environment = environment;
    launch.input = input[0];
    launch.output = output[1];
    // A runner killed outright (SIGKILL) takes its controller with it, which would otherwise run
    // on without anyone to read its answers.
    launch.parentDeathSignal = SIGKILL;
    const pid_t pid = startChild(launch);
    if (pid < 0) {
        const int error = errno;
        for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
        return std::string("cannot start a process: ") + std::strerror(error);
    }
    pid_ = pid;
    runningControllers().push_back(pid);
    close(input[0]);
    close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
    fcntl(toChild_, F_SETFL, fcntl(toChild_, F_GETFL) | O_NONBLOCK);
    fcntl(fromChild_, F_SETFL, fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
    return "";
}

std::string ControllerProcess::endedWithin(double wait) {
    const Clock::time_point deadline = after(wait);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            if (info.si_code == CLD_EXITED) return "exit status " + std::to_string(info.si_status);
            return "killed by signal " + std::to_string(info.si_status);
        }
        if (Clock::now() >= deadline || stopRequested()) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ControllerProcess::reapOrphans() {
    childEnded = 0;
    for (;;) {
        // Looked at, not reaped: the controller itself stays unreaped until stop, so that its
        // process id keeps naming its group.
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return;
        if (!isController(info.si_pid)) {
            waitpid(info.si_pid, nullptr, WNOHANG);
            continue;
        }
        // A controller has ended and hides the others from waitid: each is looked for by name.
        for (const pid_t child : childrenOfThisProcess())
            if (!isController(child)) waitpid(child, nullptr, WNOHANG);
        return;
    }
}

void ControllerProcess::ask(const std::string& line, double timeout) {
    line_ = line;
    written_ = 0;
    timeout_ = timeout;
    deadline_ = after(timeout);
}

ControllerProcess::Reply ControllerProcess::awaitAnswer(double wait, std::string& answer,
                                                        std::string& problem) {
    if (childEnded) reapOrphans();
    const Clock::time_point waitEnd =
        wait < timeout_ ? std::min(deadline_, after(wait)) : deadline_;
    const auto failed = [&](const std::string& what) {
        problem = what;
        return Reply::FAILED;
    };
    // Past the wait: the timeout's fault once the answer is due, else still waiting.
    const auto late = [&](const std::string& due) {
        if (stopRequested()) return failed("interrupted");
        if (Clock::now() < deadline_) return Reply::WAITING;
        return failed(due);
    };
    // A controller that has gone is reported the same whether the state line or the wait for
    // its answer found out first.
    const auto gone = [&](const char* stillRunning, const std::string& cut) {
        const std::string ended = endedWithin(0.5);
        if (ended.empty()) return failed(stillRunning + cut);
        return failed("it ended (" + ended + ") without answering" + cut);
    };
    while (written_ < line_.size()) {
        const ssize_t n = write(toChild_, line_.data() + written_, line_.size() - written_);
        if (n > 0) {
            written_ += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EPIPE) return gone("it closed its input", "");
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return failed(std::string("writing to it failed: ") + std::strerror(errno));
        if (!awaitReady(toChild_, POLLOUT, waitEnd))
            return late("it read no state within " + secondsText(timeout_));
    }
    for (;;) {
        const std::size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            if (newline > MAX_ANSWER)
                return failed("it answered a line longer than " + std::to_string(MAX_ANSWER) +
                              " bytes: '" + printableText(pending_.substr(0, newline)) + "'");
            answer = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (!answer.empty() && answer.back() == '\r') answer.pop_back();
            return Reply::ANSWERED;
        }
        if (pending_.size() > MAX_ANSWER)
            return failed("it answered a line longer than " + std::to_string(MAX_ANSWER) +
                          " bytes: '" + printableText(pending_) + "'");
        char buffer[4096];
        const ssize_t n = read(fromChild_, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!awaitReadable(fromChild_, waitEnd))
                return late("no answer within " + secondsText(timeout_) +
                            " (did it flush its answer?)");
            continue;
        }
        if (n > 0) {
            pending_.append(buffer, std::size_t(n));
        } else if (n == 0) {
            return gone("it closed its output without answering",
                        pending_.empty() ? "" : " after '" + printableText(pending_) + "'");
        } else {
            return failed(std::string("reading from it failed: ") + std::strerror(errno));
        }
    }
}

void ControllerProcess::stop(double grace) {
    if (pid_ < 0) return;
    closeFd(toChild_);
    if (grace > 0.0) endedWithin(grace);
    // The leader is not reaped yet, so its group id still names this group alone. Every member
    // that has ended is this process's child by now: the leader, and what its ended members
    // had started.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(-pid_, &status, 0) > 0 || errno == EINTR) {
    }
    std::vector<pid_t>& running = runningControllers();
    running.erase(std::remove(running.begin(), running.end(), pid_), running.end());
    endLeftovers();
    closeFd(fromChild_);
    pid_ = -1;
}

void ControllerProcess::endLeftovers() {
    // What left the controller's group (setsid, setpgid) is still this process's: its children
    // now, or its children's children, who become its children as their parents end. A bounded
    // number of rounds, against a leftover that forks as fast as it is ended.
    constexpr int ROUNDS = 100;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<pid_t> children = childrenOfThisProcess();
        children.erase(
            std::remove_if(children.begin(), children.end(),
                           [this](pid_t child) { return isOtherControllers(child, pid_); }),
            children.end());
        if (children.empty()) return;
        for (const pid_t child : children) kill(child, SIGKILL);
        for (const pid_t child : children)
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
}

bool ControllerProcess::answeredAhead() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fromChild_, buffer, sizeof buffer);
        if (n > 0 && pending_.size() <= MAX_ANSWER) {
            pending_.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return !pending_.empty();
    }
}
