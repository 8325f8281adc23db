/*
 * Converts between the engine's typed values and text: integers are parsed leniently, dates and
 * times are split into three numeric parts, values are rendered as the text a cursor shows, and
 * names are compared case-insensitively through an upper-casing table. The functions keep no
 * state, and splitParts builds on textToInteger.
 */
#include "database/text_values.h"

#include <cstdio>
#include <cstdlib>

#include "library/number_text.h"
#include "object/string_value.h"

namespace rt::db {

// Never fails: text with no digits gives 0, and digits stop at the first other byte, so "12ab"
// gives 12.
int32_t textToInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && uint8_t(text[i]) <= 0x20) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t n = 0;
    // The value is accumulated unsigned, so too many digits wrap modulo 2^32 instead of
    // overflowing a signed int.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + uint32_t(text[i] - '0');
    // Negation is done in unsigned arithmetic before the cast. For example, "-12" gives n = 12,
    // then 0u - 12 = 4294967284, which casts to -12.
    return static_cast<int32_t>(negative ? 0u - n : n);
}

// The runtime's Val, so that stored numbers read like the language reads them.
double textToNumber(std::string_view text) { return ::rt::textToNumber(text); }

// Fields are split on sep and parsed by textToInteger. For example, "1:2" with ':' and minCount 2,
// count 3 fills 1, 2 and then 0. Text with more than count fields returns false. Empty text is one
// field holding 0.
bool splitParts(std::string_view text, char sep, int minCount, int count, int parts[3]) {
    int n = 0;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        std::string_view field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (n == count) return false;
        parts[n++] = textToInteger(field);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (n < minCount) return false;
    for (int i = n; i < 3; ++i) parts[i] = 0;
    return true;
}

std::string numberText(double value) {
    char buffer[40];
    // %.15g keeps at most 15 significant digits, so 0.1 prints as "0.1".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string valueText(const Value& v) {
    char buffer[40];
    switch (v.type) {
    case kTypeSmallInt: case kTypeInteger: return std::to_string(v.integer);
    case kTypeForeignText: case kTypeVarChar: case kTypeBinary: return v.text;
    case kTypeLongVarChar: case kTypeLongVarBinary: return v.text;
    case kTypeFloat: case kTypeDouble: return numberText(v.real);
    case kTypeDate:
        std::snprintf(buffer, sizeof buffer, "%u-%u-%u", v.parts[0], v.parts[1], v.parts[2]);
        return buffer;
    case kTypeTime:
        std::snprintf(buffer, sizeof buffer, "%u:%u:%u", v.parts[0], v.parts[1], v.parts[2]);
        return buffer;
    case kTypeBoolean: return v.integer ? "true" : "false";
    // NULL and any type not listed above show as empty text.
    default: return "";
    }
}

int foldedCompare(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = kNameUpperTable[uint8_t(a[i])], y = kNameUpperTable[uint8_t(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    // Over equal prefixes the shorter text sorts first, so "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace rt::db
