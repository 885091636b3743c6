#include "world/step_pool.h"

#include <chrono>

namespace {

// How long a thread spins for the next job before it sleeps: longer than the interpreter takes
// between two batch steps, far shorter than a time slice.
constexpr std::chrono::microseconds SPIN{100};

// Spins until `ready()` or SPIN has passed; returns ready().
template <class Ready>
bool spinFor(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN;
    for (int i = 0;; ++i) {
        if (ready()) return true;
        if (i % 64 == 63 && std::chrono::steady_clock::now() > until) return ready();
    }
}

// Waits for `ready()`: spinning, then giving the processor away between looks, for a thread
// that holds up the job only while the system has put it aside.
template <class Ready>
void waitFor(Ready ready) {
    if (spinFor(ready)) return;
    while (!ready()) std::this_thread::yield();
}

}  // namespace

StepPool::StepPool(std::size_t threads) {
    for (std::size_t part = 1; part < threads; ++part)
        threads_.emplace_back([this, part] { serve(part); });
}

StepPool::~StepPool() {
    stopping_ = true;
    generation_.fetch_add(1);
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void StepPool::work(std::size_t part) {
    const std::size_t parts = threads();
    const std::size_t begin = count_ * part / parts, end = count_ * (part + 1) / parts;
    const auto run = [&](std::size_t i) {
        if (!take(i)) return;
        (*item_)(i);
        done_.fetch_add(1);
    };
    for (std::size_t i = begin; i < end; ++i) run(i);
    for (std::size_t i = 0; i < count_ && done_.load() < count_; ++i) run(i);
}

void StepPool::run(std::size_t count, const std::function<void(std::size_t)>& item) {
    // No thread is inside a job here: the last one ended with inside_ at 0.
    item_ = &item;
    if (taken_.size() != count) taken_ = std::vector<std::atomic<bool>>(count);
    for (std::atomic<bool>& taken : taken_) taken.store(false);
    count_ = count;
    done_.store(0);
    open_.store(true);
    generation_.fetch_add(1);
    if (sleepers_.load() > 0) {
        // A sleeper looked at the generation under the lock: taking it orders the wake after.
        { const std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
    work(0);
    waitFor([&] { return done_.load() == count; });
    open_.store(false);
    waitFor([&] { return inside_.load() == 0; });
}

void StepPool::serve(std::size_t part) {
    unsigned long long seen = 0;
    for (;;) {
        const auto fresh = [&] { return generation_.load() != seen; };
        if (!spinFor(fresh)) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, fresh);
            --sleepers_;
        }
        seen = generation_.load();
        if (stopping_) return;
        inside_.fetch_add(1);
        if (open_.load()) work(part);
        inside_.fetch_sub(1);
    }
}
