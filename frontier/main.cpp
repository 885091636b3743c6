// robotnav-frontier: a controller that explores by frontiers, of one robot or of a team.
// frontier_options.* reads the command line, robot_state.* each state line, explorer.* decides
// (explorer_robot.* each robot's course, occupancy_grid.* the floor learnt, frontier_cells.* its
// frontiers, path_planner.* the paths, wheel_follower.* the keys).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontier/explorer.h"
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

// Standard input, a line at a time.
class LineReader {
  public:
    // The next line, without its newline: true; false at the end of the input or on a fault,
    // with `problem` empty at a clean end (after a whole line) or saying what is wrong.
    bool next(std::string& line, std::string& problem) {
        problem.clear();
        std::size_t newline;
        while ((newline = pending_.find('\n')) == std::string::npos) {
            if (pending_.size() > MAX_LINE) {
                problem = "line " + std::to_string(number_ + 1) + ": longer than " +
                          std::to_string(MAX_LINE) + " bytes: not a state line";
                return false;
            }
            const ssize_t n = read(STDIN_FILENO, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::string("can't read: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) {
                if (!pending_.empty())
                    problem =
                        "line " + std::to_string(number_ + 1) + ": the input ends within the line";
                return false;
            }
            pending_.append(buffer_, std::size_t(n));
        }
        line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        ++number_;
        return true;
    }
    long long number() const { return number_; }

  private:
    std::string pending_;
    char buffer_[16384];
    long long number_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    FrontierOptions options;
    std::string wrong = parseFrontierOptions(argc, argv, options);
    if (wrong.empty())
        wrong = readTeamEnvironment(std::getenv("ROBOTNAV_ROBOTS"), std::getenv("ROBOTNAV_ROBOT"),
                                    options);
    if (!wrong.empty())
        return fail(STATUS_BAD_OPTIONS,
                    wrong + "\n" + "(robotnav-frontier --help lists the options)");
    if (options.help) return writeAll(frontierUsage()) ? 0 : 1;
    if (options.version)
        return writeAll(std::string("robotnav-frontier ") + ROBOTNAV_VERSION + "\n") ? 0 : 1;
    std::signal(SIGPIPE, SIG_IGN);

    Explorer explorer(options.settings);
    const std::size_t robots = std::size_t(explorer.robots());
    // A team's exchange is a line a robot, all of one step, robot 1's first.
    const std::string team = robots > 1
                                 ? " (a team of " + std::to_string(robots) + " robots reads " +
                                       std::to_string(robots) + " lines an exchange)"
                                 : "";
    LineReader input;
    std::vector<RobotState> states(robots);
    std::string line, problem;
    for (;;) {
        for (std::size_t k = 0; k < robots; ++k) {
            if (!input.next(line, problem)) {
                if (problem.empty() && k == 0) return 0;
                if (problem.empty())
                    problem = "the input ends within an exchange, after " + std::to_string(k) +
                              " of its " + std::to_string(robots) + " lines" + team;
                return fail(STATUS_BAD_INPUT, problem);
            }
            const std::string bad = readRobotState(line, states[k]);
            if (!bad.empty())
                return fail(STATUS_BAD_INPUT, "line " + std::to_string(input.number()) + ": " +
                                                  bad + ": '" + printableText(line) + "'");
            if (states[k].step != states[0].step)
                return fail(STATUS_BAD_INPUT, "line " + std::to_string(input.number()) + ": step " +
                                                  std::to_string(states[k].step) +
                                                  ", not the exchange's step " +
                                                  std::to_string(states[0].step) + team);
        }
        std::string answers;
        for (const DriveKeys& keys : explorer.answer(states)) answers += keys.word() + "\n";
        if (!writeAll(answers))
            return fail(STATUS_BAD_INPUT,
                        std::string("can't write the answer: ") + std::strerror(errno));
    }
}
