#include "python/step_pool.h"

#include <chrono>

namespace {

// How long a thread spins for the next job, or the caller for the last items, before it sleeps:
// longer than the interpreter takes between two batch steps, far shorter than a time slice.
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

}  // namespace

StepPool::StepPool(std::size_t threads) {
    for (std::size_t part = 1; part < threads; ++part)
        threads_.emplace_back([this, part] { serve(part); });
}

StepPool::~StepPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void StepPool::work(std::size_t part, const std::function<void(std::size_t)>& item) {
    const std::size_t parts = threads();
    const std::size_t begin = count_ * part / parts, end = count_ * (part + 1) / parts;
    const auto run = [&](std::size_t i) {
        if (!take(i)) return;
        item(i);
        done_.fetch_add(1);
    };
    for (std::size_t i = begin; i < end; ++i) run(i);
    for (std::size_t i = 0; i < count_ && done_.load() < count_; ++i) run(i);
}

void StepPool::run(std::size_t count, const std::function<void(std::size_t)>& item) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        item_ = &item;
        if (taken_.size() != count) taken_ = std::vector<std::atomic<bool>>(count);
        for (std::atomic<bool>& taken : taken_) taken.store(false);
        count_ = count;
        done_.store(0);
        open_ = true;
        generation_.fetch_add(1);
    }
    if (sleepers_.load() > 0) wake_.notify_all();
    work(0, item);
    spinFor([&] { return done_.load() == count; });
    // No thread comes in once the job is closed, and none is left in it when this returns: a
    // late one never runs an item of a job that has ended.
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return done_.load() == count && inside_ == 0; });
    open_ = false;
    item_ = nullptr;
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
        const std::function<void(std::size_t)>* item;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            seen = generation_.load();
            if (stopping_) return;
            if (!open_) continue;
            item = item_;
            ++inside_;
        }
        work(part, *item);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --inside_;
        }
        idle_.notify_one();
    }
}
