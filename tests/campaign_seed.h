// The seed of a seeded test campaign: from the named environment variable,
// to replay a reported run, else a fresh one. Printed with the variable that
// replays it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace testseed {

inline uint32_t campaignSeed(const char* variable, const char* campaign) {
    const char* fixed = std::getenv(variable);
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("%s seed %u (replay with %s=%u)\n", campaign, seed, variable, seed);
    return seed;
}

}  // namespace testseed
