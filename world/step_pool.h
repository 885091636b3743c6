#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads, made once, that run `item(i)` for the indices handed to them, each
// index below `capacity` and handed again only once the caller has had it back. One caller hands
// indices in and takes them back, in the order they were done, stepping handed items itself
// while it waits. Every thread takes the next index not yet taken, one at a time: a thread the
// system has put aside holds up only the item it is on, never one it has yet to begin, and never
// the caller's taking back the items the others have done. A thread without an item spins for
// as long as its last item took (a batch's steps follow each other closely), then sleeps.
class StepPool {
  public:
    // `threads` take part, the caller included; item must not throw.
    StepPool(std::size_t capacity, std::size_t threads, std::function<void(std::size_t)> item);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    std::size_t threads() const { return threads_.size() + 1; }
    // Hands indices in; none may be one handed and not yet taken back.
    void hand(const std::size_t* indices, std::size_t count);
    // Waits for an item handed in to be done and returns its index, the first done first.
    std::size_t takeBack();
    // Handed in and not yet taken back.
    std::size_t outstanding() const { return outstanding_; }

  private:
    using Clock = std::chrono::steady_clock;

    void serve();
    // Takes the next index handed in and not yet taken, if any.
    bool claim(std::size_t& index);
    // Runs a claimed item and makes it one to take back; returns how long it ran.
    Clock::duration runItem(std::size_t index);
    bool handedLeft() const { return head_.load() != tail_.load(); }

    const std::size_t capacity_;
    const std::function<void(std::size_t)> item_;
    // The indices handed in, a ring: the caller writes at tail_, threads take at head_.
    std::vector<std::atomic<std::size_t>> handed_;
    std::atomic<std::size_t> head_{0}, tail_{0};
    // The items done, a stack of index + 1 linked through below_ (0 ends it), pushed by
    // whoever ran the item and taken whole by the caller into done_, oldest first.
    std::atomic<std::size_t> top_{0};
    std::vector<std::size_t> below_;
    std::deque<std::size_t> done_;
    std::size_t outstanding_ = 0;
    // How long the last item took, in Clock ticks: the caller's spin before it sleeps.
    std::atomic<Clock::rep> lastItem_{0};
    std::atomic<bool> stopping_{false};
    // Only for sleeping: threads wait for items, the caller for an item done.
    std::mutex mutex_;
    std::condition_variable handedIn_, itemDone_;
    std::atomic<int> sleepers_{0};
    std::atomic<bool> callerSleeps_{false};
    std::vector<std::thread> threads_;
};
