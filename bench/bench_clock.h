// Wall-clock timing for benchmarks: the best of several runs, in seconds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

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

// The middle time of several runs (the mean of the two middle ones for an
// even count): what a run typically takes on a busy machine.
inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n == 0 ? 0 : n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace bench
