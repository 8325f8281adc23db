// Mathematics and radix text for the numeric helper entry points.
#include "library/math_functions.h"

#include <cmath>
#include <limits>

namespace rt {

// The negated range test also sends NaN to the NaN result. Uses acos(x) = 2·atan(√((1−x)/(1+x))):
// x = 0 gives 2·atan(1) = π/2, and x = −1 divides by zero, so atan(+∞) = π/2 and the result is π.
double arcCosine(double x) {
    if (!(x >= -1 && x <= 1)) return std::numeric_limits<double>::quiet_NaN();
    return 2 * std::atan(std::sqrt((1 - x) / (1 + x)));
}

// Halves go toward positive infinity, so 2.5 gives 3 and −2.5 gives −2.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

namespace {
std::string radixText(uint32_t value, int bitsPerDigit) {
    static const char digits[] = "0123456789ABCDEF";
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    std::string out;
    // Digits are prepended from the lowest bits up. The do-while makes 0 give "0".
    do {
        out.insert(out.begin(), digits[value & mask]);
        value >>= bitsPerDigit;
    } while (value);
    return out;
}
}  // namespace

std::string hexText(int32_t value) { return radixText(static_cast<uint32_t>(value), 4); }
// Octal takes 3 bits per digit, so −1 gives "37777777777".
std::string octText(int32_t value) { return radixText(static_cast<uint32_t>(value), 3); }

}  // namespace rt
