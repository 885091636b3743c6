#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads, made once, that run a job's items 0..count-1 together with the calling
// thread, each taking the next item not yet taken: a thread the system has put aside holds up
// only the item it is on, never a share fixed in advance. Between jobs the threads spin for a
// short while (a batch's steps follow each other closely) and then sleep.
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
    void serve();
    // Runs items until none is left.
    void work(const std::function<void(std::size_t)>& item);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a new job, or the end
    std::condition_variable idle_;  // a thread has left the job
    // Under mutex_: the job, whether it still takes threads in, how many are in it, the end.
    const std::function<void(std::size_t)>* item_ = nullptr;
    bool open_ = false;
    std::size_t inside_ = 0;
    bool stopping_ = false;
    std::atomic<unsigned long long> generation_{0};
    std::atomic<int> sleepers_{0};
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
};
