#pragma once

#include <functional>
#include <string>
#include <vector>

// A program to run: its words (the first the program's path), the file its standard output and
// error go to, and the folder it runs in (empty: this process's).
struct Launch {
    std::vector<std::string> words;
    std::string logPath;
    std::string folder;
};

// The program `name` on PATH, as a path to run; empty when there is none.
std::string findOnPath(const std::string& name);

// How a launch ended, as a wait status says it, or why it never started.
struct LaunchEnd {
    bool exited = false;
    int status = 0;         // the exit status, or the signal that ended it
    std::string unstarted;  // why it could not be started ("PATH: No space left on device")
    bool ok() const { return exited && status == 0 && unstarted.empty(); }
    // "exit status 2", "killed by signal 9", "not started: ..."
    std::string said() const;
};

// Runs programs at most `jobs` at a time, each in a process group of its own, and hears SIGINT,
// SIGTERM and SIGHUP meanwhile. Make one before any other thread starts and keep it for the
// program's life: it blocks those signals in this process (its children get them back), so that a
// signal is never lost between two waits.
class RunPool {
  public:
    RunPool();
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;

    // Runs every launch, in order, and calls `ended` with each one's index as it ends. On a
    // signal no more are started, those running get SIGTERM, and any still running after
    // `grace` seconds SIGKILL; returns once all have ended and been reaped, false when a signal
    // came (now or before).
    bool runAll(const std::vector<Launch>& launches, long long jobs,
                const std::function<void(std::size_t, const LaunchEnd&)>& ended,
                double grace = 10.0);

    bool interrupted() const { return interrupted_; }

  private:
    bool interrupted_ = false;
};
