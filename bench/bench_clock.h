// Wall-clock timing for benchmarks: the best of several runs, in seconds.
#pragma once

#include <windows.h>

#include <functional>

namespace bench {

inline double seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// One run of body, in seconds.
inline double timed(const std::function<void()>& body) {
    double start = seconds();
    body();
    return seconds() - start;
}

// Runs body `runs` times and returns the fastest run: the least disturbed by
// whatever else the machine is doing.
inline double bestOf(int runs, const std::function<void()>& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double start = seconds();
        body();
        double elapsed = seconds() - start;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

}  // namespace bench
