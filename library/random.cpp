// rnd: one process-wide seed, 0 until first use, advanced by the minimal
// standard generator. Like every other count in the runtime the seed is not
// guarded: threads that share rnd share its sequence without a lock.
#include <windows.h>

#include "library/math_functions.h"

namespace rt {
namespace {
int32_t processSeed = 0;
}

int32_t nextRandomSeed(int32_t seed) {
    int32_t hi = seed / 127773, lo = seed % 127773;
    int32_t t = 16807 * lo - 2836 * hi;
    return t > 0 ? t : t + 2147483647;
}

double randomFraction(int32_t seed) { return (static_cast<uint32_t>(seed) & 0xFFFFF) / 1048576.0; }

double nextRandom() {
    if (processSeed == 0) {
        processSeed = static_cast<int32_t>(GetTickCount() & 0x7FFFFFFF);
        if (processSeed == 0) processSeed = 1;
    }
    processSeed = nextRandomSeed(processSeed);
    return randomFraction(processSeed);
}

}  // namespace rt
