#include "python/step_pool.h"

#include <chrono>

namespace {

// How long a thread spins for the next job, or the caller for the last part, before it sleeps:
// longer than the interpreter takes between two batch steps, far shorter than a scheduler's
// time slice.
constexpr std::chrono::microseconds SPIN{200};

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

StepPool::StepPool(std::size_t parts) {
    for (std::size_t part = 1; part < parts; ++part)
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

void StepPool::run(const std::function<void(std::size_t)>& job) {
    if (threads_.empty()) {
        job(0);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        pending_.store(threads_.size());
        generation_.fetch_add(1);
    }
    if (sleepers_.load() > 0) wake_.notify_all();
    job(0);
    if (!spinFor([this] { return pending_.load() == 0; })) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_.load() == 0; });
    }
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
        const std::function<void(std::size_t)>* job;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            seen = generation_.load();
            if (stopping_) return;
            job = job_;
        }
        (*job)(part);
        if (pending_.fetch_sub(1) == 1) {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
    }
}
