// Numbers as text and text as numbers. The decimal point is always "." and no
// conversion looks at the user's locale.
#pragma once

#include <string>
#include <string_view>

#include "object/string_value.h"

namespace rt {

enum class NumberMode { Fixed, General };

// What printf's "%.nf" (Fixed) or "%.ng" (General) writes for x, exactly and
// without any length limit; a negative zero is written as zero.
std::string numberWithPrecision(double x, NumberMode mode, int precision);

// Str: fixed mode with 7 decimals and trailing zeros removed for magnitudes in
// [1e-5, 1e6] and for zero, else 7 significant digits.
std::string numberText(double x);
StringValue* numberToText(double x);

// Format: x under a pattern of up to three ";"-separated sections.
std::string formatText(double x, std::string_view pattern);
StringValue* formatNumber(double x, std::string_view pattern);

// Val: "&h", "&o", "&b" radix text, else the longest decimal number at the
// start after blanks; 0 when there is none.
double textToNumber(std::string_view text);

}  // namespace rt
