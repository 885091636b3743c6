/*
 * Starts child processes up to a set number at a time and waits for them in one loop, taking
 * signals as return values rather than through handlers. The constructor has to block the signals
 * first, because sigtimedwait in runAll collects them while they are pending. Each turn of the
 * loop fills the free slots, waits for a signal or for a second, reaps whatever has ended and,
 * once interrupted, checks the grace deadline. `interrupted_` outlasts a call, so a later runAll
 * starts nothing.
 */
#include "sweep/run_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include "image/printable_text.h"
#include "session/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

sigset_t heardSignals() {
    sigset_t set;
    sigemptyset(&set);
    // SIGCHLD is in the set so that a child's end wakes the wait in runAll at once, not at its
    // one-second timeout.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&set, signal);
    return set;
}

// Starts one launch (startChild: in a process group of its own, its group's Ctrl-C kept for the
// sweep, which ends each run in turn). Returns its PID, or -1 with why not in `problem`.
pid_t start(const Launch& launch, std::string& problem) {
    const int log = open(launch.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || input < 0) {
        const int openError = errno;
        problem =
            printableName(log < 0 ? launch.logPath : "/dev/null") + ": " + std::strerror(openError);
        if (log >= 0) close(log);
        if (input >= 0) close(input);
        return -1;
    }
    ChildLaunch child;
    child.program = launch.words.at(0);
    child.words = launch.words;
    child.input = input;
    child.output = child.error = log;
    child.folder = launch.folder;
    // A sweep killed outright (SIGKILL) still ends its runs, which then end their controllers
    // and write what they have.
    child.parentDeathSignal = SIGTERM;
    child.sayWhyNotRun = true;
    const pid_t pid = startChild(child);
    // Kept before the two closes, either of which may change errno.
    const int startError = errno;
    close(log);
    close(input);
    if (pid < 0) problem = std::string("cannot start a process: ") + std::strerror(startError);
    return pid;
}

}  // namespace

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', from);
        // For the last entry `colon` is npos, and substr cuts the huge count that results at the
        // string's end.
        std::string folder = folders.substr(from, colon - from);
        // An empty entry stands for the current folder: "/usr/bin:" tries /usr/bin and then ".".
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

std::string LaunchEnd::said() const {
    if (!unstarted.empty()) return "not started: " + unstarted;
    return (exited ? "exit status " : "killed by signal ") + std::to_string(status);
}

RunPool::RunPool() {
    const sigset_t set = heardSignals();
    // Blocking comes before the dispositions change: a signal arriving between the two steps stays
    // pending, where the default action would end the process.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // Heard even where they came in ignored (a sweep started in the background of a script):
    // blocked, they wait for sigtimedwait, and the runs are started with them as they should be.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
}

bool RunPool::runAll(const std::vector<Launch>& launches, long long jobs,
                     const std::function<void(std::size_t, const LaunchEnd&)>& ended,
                     double grace) {
    const sigset_t set = heardSignals();
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    Clock::time_point killAt{};
    bool killed = false;
    auto endAll = [&](int signal) {
        // A negative PID reaches the whole process group. An entry leaves `running` only once
        // waitpid has reaped its child, so the number cannot yet belong to another process.
        for (const auto& [pid, index] : running) kill(-pid, signal);
    };
    auto hear = [&]() {
        interrupted_ = true;
        endAll(SIGTERM);
        killAt = Clock::now() +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace));
    };
    if (interrupted_) hear();
    for (;;) {
        while (!interrupted_ && next < launches.size() && (long long)running.size() < jobs) {
            std::string problem;
            const pid_t pid = start(launches[next], problem);
            if (pid < 0) {
                ended(next, LaunchEnd{false, 0, problem});
            } else {
                running[pid] = next;
            }
            ++next;
        }
        if (running.empty() && (interrupted_ || next >= launches.size())) break;
        timespec wait{1, 0};
        siginfo_t info{};
        const int signal = sigtimedwait(&set, &info, &wait);
        if ((signal == SIGINT || signal == SIGTERM || signal == SIGHUP) && !interrupted_) hear();
        for (;;) {
            int status = 0;
            // Pending SIGCHLDs merge into one, so a single wake may stand for several ended
            // children: reap until waitpid has no more.
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid <= 0) break;
            const auto found = running.find(pid);
            if (found == running.end()) continue;
            const std::size_t index = found->second;
            running.erase(found);
            ended(index, WIFEXITED(status) ? LaunchEnd{true, WEXITSTATUS(status), ""}
                                           : LaunchEnd{false, WTERMSIG(status), ""});
        }
        // The deadline is looked at after each wait, so with a grace of 10 the SIGKILL goes out
        // between 10 and about 11 seconds after the signal, and once only.
        if (interrupted_ && !killed && !running.empty() && Clock::now() >= killAt) {
            endAll(SIGKILL);
            killed = true;
        }
    }
    return !interrupted_;
}
