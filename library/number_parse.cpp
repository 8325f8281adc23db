// Text to number: Val.
//
// Radix text ("&h", "&o", "&b") accumulates in a wrapping 32-bit integer and
// skips characters that are not digits of its radix. Anything else reads like
// sscanf's "%lf" on the C library of the time: blanks, then the longest
// decimal number (sign, digits, point, exponent); no "inf", "nan" or hex-float
// forms. The digits go through std::from_chars, correctly rounded and
// independent of the locale.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/number_text.h"

namespace rt {
namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

double radixNumber(std::string_view digits, int radix) {
    uint32_t value = 0;
    for (char c : digits) {
        int d = digitValue(c);
        if (d < radix) value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
}

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double textToNumber(std::string_view text) {
    if (text.size() >= 2 && text[0] == '&') {
        switch (text[1]) {
            case 'h': case 'H': return radixNumber(text.substr(2), 16);
            case 'o': case 'O': return radixNumber(text.substr(2), 8);
            case 'b': case 'B': return radixNumber(text.substr(2), 2);
            default: return 0;
        }
    }
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t begin = i;
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    double value = 0;
    auto result = std::from_chars(text.data() + begin, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero (or the nearest subnormal).
        std::string digits(text.substr(begin, i - begin));
        value = std::strtod(digits.c_str(), nullptr);
    }
    return negative ? -value : value;
}

}  // namespace rt
