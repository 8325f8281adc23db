// Reference counts shared between threads: an application's Thread may take
// and drop references to the same objects and strings as the main thread, so
// every change of a count word is one interlocked operation on the word where
// it always was (the image reads counts in place, so the layout stays).
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt {

inline volatile LONG* countWord(int32_t* count) { return reinterpret_cast<volatile LONG*>(count); }

inline void countUp(int32_t* count) { InterlockedIncrement(countWord(count)); }

// True when this call dropped the last reference.
inline bool countDown(int32_t* count) { return InterlockedDecrement(countWord(count)) == 0; }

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
