// Number text for variant conversions: the Str rule (number to text) and the
// Val rule (text to number) of the language. Kept here until the shared
// number conversions of the library serve variants directly.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Fixed with 7 decimals, trailing zeros and point removed, for magnitudes in
// [1e-5, 1e6] and zero; 7 significant digits otherwise.
std::string variantNumberText(double x);
// "&h", "&o", "&b" radix text (32-bit, wrapping, non-digits skipped), else the
// longest decimal number after leading blanks; 0 when there is none.
double variantTextNumber(std::string_view text);

}  // namespace rt
