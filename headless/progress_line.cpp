/*
 * Redraws one line in place on standard error, at most five times a second, and wipes it at the
 * end if it was ever drawn.
 */
#include "headless/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "world/robot_world.h"

namespace {

constexpr auto FIRST_SHOWN = std::chrono::seconds(1);
constexpr auto SHOWN_EVERY = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine()
    : terminal_(isatty(2) != 0),
      start_(std::chrono::steady_clock::now()),
      next_(start_ + FIRST_SHOWN) {}

void ProgressLine::maybeShow(long long steps) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    // Counted from now, not from the time that was due, so a long step is followed by one redraw
    // and not by several catching up.
    next_ = now + SHOWN_EVERY;
    const double wall = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r%s s simulated, %s times real time ", simulatedTime(steps).c_str(),
                 realtimeFactorText(steps, wall).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::finish() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}
