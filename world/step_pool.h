#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads, made once, that run a job's items 0..count-1 together with the calling
// thread. Each thread has a share of the items, the same every job, and once through it takes
// the items of others not yet taken: a thread the system has put aside (or that wakes late)
// holds up only the item it is on. A job begins and ends without a lock: between jobs the
// threads spin for a short while (a batch's steps follow each other closely) and only then
// sleep.
class StepPool {
  public:
    // `threads` take part, the caller included.
    explicit StepPool(std::size_t threads);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    std::size_t threads() const { return threads_.size() + 1; }
    // Runs item(i) for every i below count, returns when all are done. item must not throw. Not
    // for two callers at once.
    void run(std::size_t count, const std::function<void(std::size_t)>& item);

  private:
    void serve(std::size_t part);
    // Runs the items of the share of `part` not yet taken, then any others not yet taken.
    void work(std::size_t part);
    bool take(std::size_t i) { return !taken_[i].exchange(true); }

    std::vector<std::thread> threads_;
    // The job, set while no thread is in one and read only by threads inside it.
    const std::function<void(std::size_t)>* item_ = nullptr;
    std::size_t count_ = 0;
    std::vector<std::atomic<bool>> taken_;  // items taken in this job, as many as count_
    std::atomic<std::size_t> done_{0};
    // A thread counts itself in `inside_` and then looks at `open_`; the caller closes the job
    // and then waits for `inside_` to fall to 0: no thread is in a job that has ended.
    std::atomic<bool> open_{false};
    std::atomic<std::size_t> inside_{0};
    std::atomic<unsigned long long> generation_{0};
    std::atomic<bool> stopping_{false};
    // Only for sleeping between jobs.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> sleepers_{0};
};
