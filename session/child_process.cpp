#include "session/child_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

pid_t startChild(const ChildLaunch& launch) {
    // Made before the fork: the child makes only async-signal-safe calls until exec.
    std::vector<char*> argv;
    for (const std::string& word : launch.words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> variables;
    for (char** v = environ; *v; ++v) variables.push_back(*v);
    for (const std::string& v : launch.environment)
        variables.push_back(const_cast<char*>(v.c_str()));
    variables.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, launch.parentDeathSignal);
        // The parent died before the line above: nothing would send the signal.
        if (getppid() != parent) _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        const int targets[] = {0, 1, 2};
        const int sources[] = {launch.input, launch.output, launch.error};
        for (int i = 0; i < 3; ++i)
            if (sources[i] >= 0 && dup2(sources[i], targets[i]) < 0) _exit(127);
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(127);
        execve(launch.program.c_str(), argv.data(), variables.data());
        if (launch.sayWhyNotRun) {
            const char* why = strerror(errno);
            const ssize_t written [[maybe_unused]] = write(2, why, strlen(why));
        }
        _exit(127);
    }
    // Set from both sides, so that the group exists before either goes on.
    if (pid > 0) setpgid(pid, pid);
    return pid;
}
