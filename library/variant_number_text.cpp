/*
 * Converts between numbers and text for variants. Numbers in [1e-5, 1e6] and zero are printed with
 * seven fixed decimals and then trimmed; other numbers use seven significant digits. Text is read
 * either as "&" radix digits or as a leading decimal number.
 */
#include "library/variant_number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rt {

std::string variantNumberText(double x) {
    // -0.0 compares equal to 0, so assigning 0 replaces it with positive zero and it prints as
    // "0", not "-0".
    if (x == 0) x = 0;  // no negative zero
    double a = std::fabs(x);
    bool fixed = x == 0 || (a >= 1e-05 && a <= 1000000.0);
    char text[400];
    std::snprintf(text, sizeof text, fixed ? "%.7f" : "%.7g", x);
    std::string s(text);
    if (fixed) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

double variantTextNumber(std::string_view text) {
    if (text.size() >= 2 && text[0] == '&') {
        int radix = 0;
        switch (text[1]) {
        case 'h': case 'H': radix = 16; break;
        case 'o': case 'O': radix = 8; break;
        case 'b': case 'B': radix = 2; break;
        default: return 0;
        }
        uint32_t value = 0;
        for (char c : text.substr(2)) {
            // Any character that is not a digit below the radix maps to 99 and is skipped, so
            // octal "&o19" reads as 1.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            if (digit < radix) value = value * radix + digit;
        }
        // The sum wraps in 32 bits and is read as signed, so "&hFFFFFFFF" gives -1.
        return static_cast<int32_t>(value);
    }
    std::string copy(text);  // sscanf needs the terminator
    double value = 0;
    // %lf skips leading blanks and stops at the first character it cannot use, so "12abc" gives 12
    // and "abc" gives 0.
    if (std::sscanf(copy.c_str(), "%lf", &value) != 1) return 0;
    return value;
}

}  // namespace rt
