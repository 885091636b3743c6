#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads, made once, that run a job over the parts 0..parts-1 together with the
// calling thread: the caller takes part 0, each thread one more. Between jobs the threads spin
// for a short while (a batch's steps follow each other closely) and then sleep.
class StepPool {
  public:
    explicit StepPool(std::size_t parts);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    std::size_t parts() const { return threads_.size() + 1; }
    // Runs job(part) for every part, returns when all are done. Not for two callers at once.
    void run(const std::function<void(std::size_t)>& job);

  private:
    void serve(std::size_t part);

    std::vector<std::thread> threads_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::atomic<unsigned long long> generation_{0};
    std::atomic<std::size_t> pending_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
};
