#include "database/sort_keys.h"

#include <cmath>
#include <cstring>

namespace rt::db {

namespace {

enum KeyClass { kNoClass, kIntegerClass, kFloatClass, kDoubleClass, kDateClass, kTimeClass, kBooleanClass };

// The class of a non-NULL value, or kNoClass when it has no fixed-size key.
KeyClass classOf(const Value& v) {
    switch (v.type) {
    case kTypeSmallInt: case kTypeInteger: return kIntegerClass;  // these two compare as numbers
    case kTypeFloat: return std::isnan(v.real) ? kNoClass : kFloatClass;
    case kTypeDouble: return std::isnan(v.real) ? kNoClass : kDoubleClass;
    case kTypeDate: return kDateClass;
    case kTypeTime: return kTimeClass;
    case kTypeBoolean: return kBooleanClass;
    default: return kNoClass;
    }
}

// Whether every row holds NULL or values of one class in the column.
bool keyable(const std::vector<SortRow>& rows, int column) {
    KeyClass seen = kNoClass;
    for (const SortRow& row : rows) {
        const Value& v = row[size_t(column)];
        if (v.isNull()) continue;
        const KeyClass c = classOf(v);
        if (c == kNoClass || (seen != kNoClass && c != seen)) return false;
        seen = c;
    }
    return true;
}

// NULL is 0, below every value's word.
uint64_t wordOf(const Value& v) {
    switch (v.type) {
    case kTypeSmallInt: case kTypeInteger: case kTypeBoolean:
        return uint64_t(uint32_t(v.integer) ^ 0x80000000u) + 1;
    case kTypeDate: case kTypeTime:
        return ((uint64_t(v.parts[0]) << 32) | (uint64_t(v.parts[1]) << 16) | v.parts[2]) + 1;
    case kTypeFloat: case kTypeDouble: {
        // The IEEE bits turned so that unsigned order is numeric order; -0
        // equals 0. Without NaN no word comes out 0.
        const double d = v.real == 0 ? 0.0 : v.real;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    }
    default: return 0;
    }
}

}  // namespace

size_t makeSortKeys(const std::vector<SortRow>& rows, const std::vector<ComparedColumn>& order,
                    std::vector<uint64_t>& words) {
    size_t width = 0;
    while (width < order.size() && keyable(rows, order[width].column)) ++width;
    words.resize(rows.size() * width);
    uint64_t* out = words.data();
    for (const SortRow& row : rows)
        for (size_t i = 0; i < width; ++i) {
            const uint64_t w = wordOf(row[size_t(order[i].column)]);
            *out++ = order[i].descending ? ~w : w;
        }
    return width;
}

}  // namespace rt::db
