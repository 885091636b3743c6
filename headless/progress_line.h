#pragma once

#include <chrono>

// One line on standard error that keeps saying how far the run is: the simulated time and the
// real-time factor so far. Only for a person at a terminal, and only once the run has taken a
// second; it is cleared at the end.
class ProgressLine {
  public:
    ProgressLine();
    // After `steps` steps.
    void update(long long steps) {
        if ((steps & 63) == 0) maybeShow(steps);
    }
    void finish();

  private:
    void maybeShow(long long steps);

    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point next_;
};
