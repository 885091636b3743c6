#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A program at the wheel: a child process started with /bin/sh -c, its standard input and output
// on pipes, that answers each line of state with one line. It runs in a process group of its own;
// whatever it started is reaped as it ends, and ended with it, in its group or out of it.
class ControllerProcess {
  public:
    // The longest answer taken, newline excluded.
    static constexpr std::size_t MAX_ANSWER = 256;

    ControllerProcess() = default;
    ControllerProcess(const ControllerProcess&) = delete;
    ControllerProcess& operator=(const ControllerProcess&) = delete;
    ~ControllerProcess() { stop(0.0); }

    // Launches `command`, with `environment` ("NAME=VALUE" each) added to this process's
    // environment. Returns an empty string, or why it could not be started. Several controllers
    // may run side by side (a team's, one a robot): each reaps and ends only what is neither
    // another controller nor in another controller's group.
    std::string launch(const std::string& command,
                       const std::vector<std::string>& environment = {});
    // Whether the controller has written more than it was asked for: an answer not yet taken.
    bool answeredAhead();

    // Begins an exchange: `line` (which ends in a newline) goes to the controller, whose answer
    // is due within `timeout` seconds. awaitAnswer then carries it on, in as many waits as its
    // caller likes.
    void ask(const std::string& line, double timeout);

    enum class Reply { ANSWERED, WAITING, FAILED };
    // Carries the exchange on for at most `wait` seconds (the rest of the timeout when longer):
    // writes what the controller has not taken of the line and reads its answer, a line without
    // its newline (and a final carriage return). WAITING when neither the answer nor the timeout
    // came meanwhile; FAILED sets `problem` to what went wrong, said of the controller ("it ended
    // ..."). A stop request ends the wait early, and then the problem is not the controller's
    // fault.
    Reply awaitAnswer(double wait, std::string& answer, std::string& problem);

    // Closes the controller's input, gives it `grace` seconds to end (less on a stop request),
    // ends its process group and reaps it, then ends what it left outside the group. Does
    // nothing once done.
    void stop(double grace);

  private:
    // "exit status N" or "killed by signal N" once the child has ended within `wait` seconds
    // (it is not reaped yet); empty while it runs.
    std::string endedWithin(double wait);
    // Reaps every child that has ended but the controller.
    void reapOrphans();
    // Ends and reaps every child left once the controller's group is gone.
    void endLeftovers();

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;  // bytes read past the last answer
    // The exchange under way: the line, how much of it the controller has taken, when its
    // answer is due and the timeout that set it.
    std::string line_;
    std::size_t written_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    double timeout_ = 0.0;
};
