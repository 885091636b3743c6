#include "world/step_pool.h"

namespace {

// Spins until `ready()` or `budget` has passed; returns ready().
template <class Ready>
bool spinFor(std::chrono::steady_clock::duration budget, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + budget;
    for (int i = 0;; ++i) {
        if (ready()) return true;
        if (i % 64 == 63 && std::chrono::steady_clock::now() > until) return ready();
    }
}

}  // namespace

StepPool::StepPool(std::size_t capacity, std::size_t threads, std::function<void(std::size_t)> item)
    : capacity_(capacity), item_(std::move(item)), handed_(capacity), below_(capacity) {
    for (std::size_t part = 1; part < threads; ++part) threads_.emplace_back([this] { serve(); });
}

StepPool::~StepPool() {
    stopping_ = true;
    { const std::lock_guard<std::mutex> lock(mutex_); }
    handedIn_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void StepPool::hand(const std::size_t* indices, std::size_t count) {
    // At most capacity_ are outstanding, so a slot is written again only once the item read
    // from it has been taken back, and so taken from the ring.
    const std::size_t tail = tail_.load();
    for (std::size_t k = 0; k < count; ++k) handed_[(tail + k) % capacity_].store(indices[k]);
    outstanding_ += count;
    tail_.store(tail + count);
    if (sleepers_.load() > 0) {
        // A sleeper looked at tail_ under the lock: taking it orders the wake after.
        { const std::lock_guard<std::mutex> lock(mutex_); }
        if (count == 1)
            handedIn_.notify_one();
        else
            handedIn_.notify_all();
    }
}

bool StepPool::claim(std::size_t& index) {
    std::size_t head = head_.load();
    for (;;) {
        if (head == tail_.load()) return false;
        // Read before the slot is claimed: it can be written again only after head_ has passed
        // it, which would make the exchange below fail.
        const std::size_t read = handed_[head % capacity_].load();
        if (head_.compare_exchange_weak(head, head + 1)) {
            index = read;
            return true;
        }
    }
}

StepPool::Clock::duration StepPool::runItem(std::size_t index) {
    const Clock::time_point begin = Clock::now();
    item_(index);
    const Clock::duration took = Clock::now() - begin;
    lastItem_.store(took.count());
    std::size_t top = top_.load();
    do below_[index] = top;
    while (!top_.compare_exchange_weak(top, index + 1));
    if (callerSleeps_.load()) {
        { const std::lock_guard<std::mutex> lock(mutex_); }
        itemDone_.notify_one();
    }
    return took;
}

std::size_t StepPool::takeBack() {
    const auto doneHere = [&] { return !done_.empty() || top_.load() != 0; };
    while (done_.empty()) {
        if (const std::size_t top = top_.exchange(0)) {
            // The stack holds the latest first.
            std::deque<std::size_t> latest;
            for (std::size_t entry = top; entry != 0; entry = below_[entry - 1])
                latest.push_front(entry - 1);
            done_.insert(done_.end(), latest.begin(), latest.end());
            continue;
        }
        std::size_t index;
        if (claim(index)) {
            runItem(index);
            continue;
        }
        // Every item handed in is in another thread's hands.
        if (spinFor(Clock::duration(lastItem_.load()), doneHere)) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        callerSleeps_ = true;
        itemDone_.wait(lock, doneHere);
        callerSleeps_ = false;
    }
    const std::size_t index = done_.front();
    done_.pop_front();
    --outstanding_;
    return index;
}

void StepPool::serve() {
    Clock::duration spin{0};
    const auto ready = [&] { return stopping_.load() || handedLeft(); };
    while (!stopping_) {
        std::size_t index;
        if (claim(index)) {
            spin = runItem(index);
            continue;
        }
        if (spinFor(spin, ready)) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        handedIn_.wait(lock, ready);
        --sleepers_;
    }
}
