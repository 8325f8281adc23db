// The language's numeric helpers: mathematics, hexadecimal and octal text,
// random numbers.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

double arcCosine(double x);          // NaN outside [-1, 1]
double roundHalfUp(double x);        // floor(x + 0.5)
std::string hexText(int32_t value);  // the value as unsigned, upper-case digits
std::string octText(int32_t value);

// The minimal standard generator (16807, 2^31 - 1) in Schrage's form.
int32_t nextRandomSeed(int32_t seed);
// Twenty random bits of the seed as a double in [0, 1).
double randomFraction(int32_t seed);
// The process-wide generator: seeded from the tick count on first use.
double nextRandom();

}  // namespace rt
