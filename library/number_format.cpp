// Number to text: Str and Format.
//
// The digits come from std::to_chars, which writes exactly what printf's "%.nf"
// and "%.ng" write (correctly rounded, any precision) without depending on the
// C library's printf or on the locale.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "library/number_text.h"
#include "library/string_functions.h"

namespace rt {

std::string numberWithPrecision(double x, NumberMode mode, int precision) {
    if (x == 0) x = 0;  // a negative zero is written as zero
    if (precision < 0) precision = 0;
    // Fixed: sign, up to 309 integer digits, point, the decimals. General never
    // writes more than its precision in digits plus sign, point and exponent.
    std::string out(static_cast<size_t>(precision) + 330, '\0');
    auto format = mode == NumberMode::Fixed ? std::chars_format::fixed : std::chars_format::general;
    auto result = std::to_chars(out.data(), out.data() + out.size(), x, format, precision);
    out.resize(result.ec == std::errc() ? static_cast<size_t>(result.ptr - out.data()) : 0);
    return out;
}

std::string numberText(double x) {
    double a = std::fabs(x);
    bool fixed = (a >= 0.00001 && a <= 1000000.0) || x == 0;
    std::string q = numberWithPrecision(x, fixed ? NumberMode::Fixed : NumberMode::General, 7);
    if (fixed) {
        while (!q.empty() && q.back() == '0') q.pop_back();
        if (!q.empty() && q.back() == '.') q.pop_back();
    }
    return q;
}

StringValue* numberToText(double x) { return strFromView(numberText(x)); }

namespace {

bool isScientific(std::string_view pattern) {
    constexpr std::string_view word = "scientific";
    if (pattern.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = pattern[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::string sectionOf(std::string_view pattern, int n) {
    Str whole(pattern), delim(std::string_view(";"));
    Str section = Str::adopt(stringNthField(whole.get(), delim.get(), n));
    return std::string(section.view());
}

}  // namespace

std::string formatText(double x, std::string_view pattern) {
    std::string section;
    bool negative = false;
    if (isScientific(pattern)) {
        section = "-#.000000E+";
    } else {
        int sections = stringCountFields(pattern, ";");
        int chosen = 1;
        if (x > 0) {
            chosen = 1;
        } else if (x < 0) {
            negative = true;
            x = -x;
            chosen = sections >= 2 ? 2 : 1;
        } else {
            chosen = sections >= 3 ? 3 : 1;  // zero, or NaN
        }
        section = sectionOf(pattern, chosen);
    }

    // One pass to count the placeholders and find the flags.
    int64_t intPlaces = 0, fracPlaces = 0;
    bool point = false, percent = false, thousands = false, exponent = false;
    for (size_t i = 0; i < section.size(); ++i) {
        switch (section[i]) {
            case '\\': ++i; break;
            case '#':
            case '0': (point ? fracPlaces : intPlaces)++; break;
            case '.': point = true; break;
            case '%': percent = true; break;
            case ',': thousands = true; break;
            case 'e':
            case 'E': exponent = true; break;
            default: break;
        }
    }
    const int64_t v = intPlaces;
    const int u = static_cast<int>(std::min<int64_t>(fracPlaces, INT_MAX - 1));

    if (percent) x *= 100;
    std::string q = exponent ? numberWithPrecision(x, NumberMode::General, u + 1)
                             : numberWithPrecision(x, NumberMode::Fixed, u);
    q.erase(0, q.find_first_not_of(' ') == std::string::npos ? q.size() : q.find_first_not_of(' '));

    int64_t e = static_cast<int64_t>(q.find('e'));
    if (q.find('e') == std::string::npos) e = -1;
    if (u > 0) {
        if (exponent && e >= 0) {
            while (e > 0 && q[e - 1] == '0') q.erase(static_cast<size_t>(--e), 1);
        } else if (q.find('.') != std::string::npos) {
            // Only zeros of a fraction go: a general-mode integer such as "100"
            // keeps its digits.
            while (!q.empty() && q.back() == '0') q.pop_back();
        }
    }
    if (e == -1) {
        e = static_cast<int64_t>(q.size());
        exponent = false;
    }
    // The integer digits end at the point, or where the exponent starts ("1e-06").
    const int64_t g = q.find('.') == std::string::npos ? e : static_cast<int64_t>(q.find('.'));
    const std::string exponentText = exponent ? q.substr(static_cast<size_t>(e) + 1) : std::string();

    std::string out;
    int64_t digit = 0;  // placeholders done since the start or the point
    point = false;
    bool wroteDigit = false;  // a thousands separator never leads the number
    auto placeholder = [&](char kind, int64_t k, bool separator) {
        separator = separator && wroteDigit;
        if (k >= 0 && k < e) {
            if (separator) out += ',';
            out += q[static_cast<size_t>(k)];
            wroteDigit = true;
        } else if (kind == '0') {
            if (separator) out += ',';
            out += '0';
            wroteDigit = true;
        }
        ++digit;
    };
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        switch (c) {
            case '\\':
                if (i + 1 < section.size()) out += section[++i];
                break;
            case '#':
            case '0':
                if (point) {
                    placeholder(c, g + digit + 1, false);
                } else if (digit == 0 && v < g) {
                    // More integer digits than placeholders: the first one takes them all.
                    const int64_t n = std::min<int64_t>(g - v + 1, static_cast<int64_t>(q.size()));
                    for (int64_t k = 0; k < n; ++k) {
                        if (thousands && k > 0 && (g - k) % 3 == 0) out += ',';
                        out += q[static_cast<size_t>(k)];
                    }
                    wroteDigit = n > 0;
                    ++digit;
                } else {
                    placeholder(c, g + digit - v, thousands && digit > 0 && (v - digit) % 3 == 0);
                }
                break;
            case '.':
                if (!point) {
                    out += '.';
                    point = true;
                    digit = 0;
                }
                break;
            case '+':
                if (negative) out += '-';
                else if (x > 0) out += '+';
                break;
            case '-':
                if (negative) out += '-';
                break;
            case '%':
            case '(':
            case ')': out += c; break;
            case 'e':
            case 'E':
                if (!exponent) break;
                out += c;
                if (i + 1 < section.size() && section[i + 1] == '+') {
                    if (exponentText.empty() || (exponentText[0] != '+' && exponentText[0] != '-')) out += '+';
                    out += exponentText;
                    ++i;
                } else if (i + 1 < section.size() && section[i + 1] == '-') {
                    out += !exponentText.empty() && exponentText[0] == '+' ? exponentText.substr(1) : exponentText;
                    ++i;
                } else {
                    out += exponentText;
                }
                break;
            default: break;  // "," and every other character write nothing
        }
    }
    return out;
}

StringValue* formatNumber(double x, std::string_view pattern) { return strFromView(formatText(x, pattern)); }

}  // namespace rt
