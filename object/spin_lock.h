// A lock for a handful of pointer writes: one interlocked exchange to take it,
// a plain store to give it back. A thread that finds it taken spins briefly
// and then yields, so a holder that lost its time slice gets to finish.
#pragma once

#include <windows.h>

#include <atomic>

#include "object/reference_count.h"

namespace rt {

class SpinLock {
public:
    void lock() {
        for (int spins = 0; flag_.exchange(true, std::memory_order_acquire); ++spins) {
            while (flag_.load(std::memory_order_relaxed)) {
                if (++spins > 64) SwitchToThread();
                else YieldProcessor();
            }
        }
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

// Holds the lock while objects are shared across threads (reference_count.h);
// before that, only the main thread gets here and nothing needs holding.
class SpinGuard {
public:
    explicit SpinGuard(SpinLock& lock) : lock_(lock), held_(objectsShared()) {
        if (held_) lock_.lock();
    }
    ~SpinGuard() {
        if (held_) lock_.unlock();
    }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    SpinLock& lock_;
    bool held_;
};

}  // namespace rt
