#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

// A child program, started as every program here starts one: in a process group of its own (so
// that it and whatever it starts are ended together, and a terminal's Ctrl-C stays with this
// process), sent `parentDeathSignal` by the kernel should this process die without ending it,
// with the standard descriptors given and the signals as a new program expects them (none
// blocked, SIGPIPE's default action).
struct ChildLaunch {
    std::string program;             // the file run
    std::vector<std::string> words;  // its arguments, from argv[0] on
    int input = -1;                  // what becomes its descriptors 0, 1 and 2; -1 keeps ours
    int output = -1;
    int error = -1;
    std::string folder;  // where it runs; empty: this process's folder
    // "NAME=VALUE" each, added to this process's environment for the child.
    std::vector<std::string> environment;
    int parentDeathSignal = SIGKILL;
    // Whether a program that cannot be run says why on its descriptor 2 before it ends (with
    // status 127, as it always does then).
    bool sayWhyNotRun = false;
};

// Starts `launch`. Returns the child's process ID (its group's ID too), or -1 with errno set.
pid_t startChild(const ChildLaunch& launch);
