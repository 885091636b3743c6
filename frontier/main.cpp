// robotnav-frontier: a controller that explores by frontiers. frontier_options.* reads the
// command line, robot_state.* each state line, explorer.* decides (occupancy_grid.* the floor
// learnt, frontier_cells.* its frontiers, path_planner.* the paths, wheel_follower.* the keys).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontier/frontier_options.h"
#include "frontier/robot_state.h"
#include "image/printable_text.h"

namespace {

// A state line is under 4 KiB; one longer than this is not one.
constexpr std::size_t MAX_LINE = 64 * 1024;
// A bad command line ends the program with this status; input that is no state line, or an
// answer that cannot be written, with the other.
constexpr int STATUS_BAD_OPTIONS = 2;
constexpr int STATUS_BAD_INPUT = 1;

int fail(int status, const std::string& what) {
    std::fprintf(stderr, "robotnav-frontier: %s\n", what.c_str());
    return status;
}

// Writes all of `text` to standard output; false once it cannot.
bool writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    FrontierOptions options;
    const std::string wrong = parseFrontierOptions(argc, argv, options);
    if (!wrong.empty())
        return fail(STATUS_BAD_OPTIONS,
                    wrong + "\n" + "(robotnav-frontier --help lists the options)");
    if (options.help) return writeAll(frontierUsage()) ? 0 : 1;
    if (options.version)
        return writeAll(std::string("robotnav-frontier ") + ROBOTNAV_VERSION + "\n") ? 0 : 1;
    std::signal(SIGPIPE, SIG_IGN);

    Explorer explorer(options.settings);
    std::string pending;
    char buffer[16384];
    long long lineNumber = 0;
    RobotState state;
    for (;;) {
        std::size_t newline;
        while ((newline = pending.find('\n')) == std::string::npos) {
            if (pending.size() > MAX_LINE)
                return fail(STATUS_BAD_INPUT, "line " + std::to_string(lineNumber + 1) +
                                                  ": longer than " + std::to_string(MAX_LINE) +
                                                  " bytes: not a state line");
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                return fail(STATUS_BAD_INPUT, std::string("can't read: ") + std::strerror(errno));
            if (n == 0) {
                if (pending.empty()) return 0;
                return fail(STATUS_BAD_INPUT, "line " + std::to_string(lineNumber + 1) +
                                                  ": the input ends within the line");
            }
            pending.append(buffer, std::size_t(n));
        }
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        ++lineNumber;
        const std::string bad = readRobotState(line, state);
        if (!bad.empty())
            return fail(STATUS_BAD_INPUT, "line " + std::to_string(lineNumber) + ": " + bad +
                                              ": '" + printableText(line) + "'");
        if (!writeAll(explorer.answer(state).word() + "\n"))
            return fail(STATUS_BAD_INPUT,
                        std::string("can't write the answer: ") + std::strerror(errno));
    }
}
