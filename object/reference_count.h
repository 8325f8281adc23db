// Reference counts shared between threads. An application's Thread may take
// and drop references to the same objects and strings as the main thread:
// from the first Thread's start on, every change of a count word is one
// interlocked operation on the word where it always was (the image reads
// counts in place, so the layout stays). Until then the main thread is the
// only one in the object runtime and plain operations serve.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace rt {

namespace detail {
inline std::atomic<bool> objectsShared{false};
}

// Called before a thread that may use objects starts (Thread's Run does);
// never undone. The new thread's creation publishes it to that thread.
inline void shareObjectsAcrossThreads() { detail::objectsShared.store(true, std::memory_order_seq_cst); }
inline bool objectsShared() { return detail::objectsShared.load(std::memory_order_relaxed); }

inline volatile LONG* countWord(int32_t* count) { return reinterpret_cast<volatile LONG*>(count); }

inline void countUp(int32_t* count) {
    if (objectsShared()) InterlockedIncrement(countWord(count));
    else ++*count;
}

// True when this call dropped the last reference.
inline bool countDown(int32_t* count) {
    if (objectsShared()) return InterlockedDecrement(countWord(count)) == 0;
    return --*count == 0;
}

// Drops one reference unless it is the last; false (nothing dropped) when the
// caller holds the only one.
inline bool countDownUnlessLast(int32_t* count) {
    for (LONG seen = *countWord(count); seen > 1;) {
        LONG before = InterlockedCompareExchange(countWord(count), seen - 1, seen);
        if (before == seen) return true;
        seen = before;
    }
    return false;
}

}  // namespace rt
