// The floating-point conversions the compiler's code calls for Integer <-> Double.
#include <cmath>
#include <cstdint>

extern "C" {

// Truncates toward zero; NaN and values outside the 32-bit range give 0x80000000.
int32_t FPToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

double IntToFP(int32_t value) { return value; }

}  // extern "C"
