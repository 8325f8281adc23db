/*
 * Converts Values to and from the packed column form (a six-byte header, then the value's bytes),
 * compares columns where they lie, and builds each row's SortEntry. valueBytes both measures and
 * writes, so the size counted for a row always equals the bytes written for it. entryOf turns the
 * first two chain columns into unsigned words whose order follows compareSortValues within a
 * type's rank, and marks words that may tie on different values.
 */
#include "database/sort_row.h"

#include <cmath>
#include <string_view>

#include "database/text_values.h"
#include "object/string_value.h"

namespace rt::db {

namespace {

// The value's bytes: integers at 32 bits, reals at their stored width, dates and
// times as three u16 parts, texts and long values as bytes.
uint32_t valueBytes(const Value& v, char* out) {
    // Called with a null out only to measure a value.
    switch (v.type) {
    case kTypeNull: return 0;
    case kTypeSmallInt:  // at full width: a value a plug-in hands over may not fit 16 bits
    case kTypeInteger:
        if (out) std::memcpy(out, &v.integer, 4);
        return 4;
    case kTypeBoolean:
        if (out) *out = char(v.integer ? 1 : 0);
        return 1;
    case kTypeFloat: {
        // A float is narrowed to four bytes, so its stored width matches its type.
        float x = float(v.real);
        if (out) std::memcpy(out, &x, 4);
        return 4;
    }
    case kTypeDouble:
        if (out) std::memcpy(out, &v.real, 8);
        return 8;
    case kTypeDate: case kTypeTime:
        if (out) std::memcpy(out, v.parts, 6);
        return 6;
    default:
        if (out && !v.text.empty()) std::memcpy(out, v.text.data(), v.text.size());
        return uint32_t(v.text.size());
    }
}

bool isIntegerType(uint16_t t) { return t == kTypeSmallInt || t == kTypeInteger; }
bool isTextType(uint16_t t) { return t == kTypeVarChar || t == kTypeForeignText; }

int32_t integerOf(const SortValue& v) {
    int32_t x;
    std::memcpy(&x, v.bytes, 4);
    return x;
}

double realOf(const SortValue& v) {
    if (v.type == kTypeFloat) {
        float x;
        std::memcpy(&x, v.bytes, 4);
        return x;
    }
    double x;
    std::memcpy(&x, v.bytes, 8);
    return x;
}

template <typename T> int three(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Reals by value, with NaN after every number so that the order stays a total one.
int threeReal(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // NaN against a number gives 1 - 0 = 1, so NaN sorts after; two NaNs give 0 and compare equal.
    if (na || nb) return int(na) - int(nb);
    return three(a, b);
}

int compareBytes(const SortValue& a, const SortValue& b) {
    const uint32_t n = a.length < b.length ? a.length : b.length;
    // The common prefix decides first; otherwise the shorter sorts first, so "ab" precedes "abc".
    if (int c = n ? std::memcmp(a.bytes, b.bytes, n) : 0) return c < 0 ? -1 : 1;
    return three(a.length, b.length);
}

// Rank of a type among the others: the types that compare with each other share one.
uint16_t rankOf(uint16_t type) {
    // Smallint and integer share a rank, and so do varchar and foreign text, matching the pairs
    // compareSortValues compares by value rather than by type code.
    if (type == kTypeInteger) return kTypeSmallInt;
    if (type == kTypeVarChar) return kTypeForeignText;
    return type;
}

// A byte string as a word that orders as the string does: its first seven
// bytes, then its length up to 8. Exact only for strings of up to seven bytes.
uint64_t prefixWord(const SortValue& v, bool fold, bool& exact) {
    // Bytes past the end pad with 0, and the length in the low byte breaks the tie with a real 0
    // byte: "ab" ends in 2, "ab\0" in 3. Every string of eight or more bytes ends in 8, so such
    // strings are only known to tie after the row is read.
    uint64_t word = 0;
    for (uint32_t i = 0; i < 7; ++i) {
        const uint8_t b = i < v.length ? uint8_t(v.bytes[i]) : 0;
        word = (word << 8) | (fold ? kNameUpperTable[b] : b);
    }
    exact = v.length <= 7;
    return (word << 8) | (v.length < 8 ? v.length : 8);
}

}  // namespace

uint32_t sortValueSize(const Value& v) { return kSortColumnHeader + valueBytes(v, nullptr); }

uint32_t sortRowSize(const SortRow& row) {
    uint32_t size = 0;
    for (const Value& v : row) size += sortValueSize(v);
    return size;
}

void writeSortValue(const Value& v, char* out) {
    const uint16_t type = v.type;
    const uint32_t length = valueBytes(v, out + kSortColumnHeader);
    std::memcpy(out, &type, 2);
    std::memcpy(out + 2, &length, 4);
}

uint32_t sortRowLength(const char* row, int columns) {
    const char* at = row;
    for (; columns > 0; --columns) {
        uint32_t length;
        std::memcpy(&length, at + 2, 4);
        at += kSortColumnHeader + length;
    }
    return uint32_t(at - row);
}

bool readSortValue(const SortValue& v, Value& out) {
    out.type = uint8_t(v.type);
    const char* p = v.bytes;
    switch (v.type) {
    // NULL is valid only with zero length.
    case kTypeNull: out.text.clear(); return v.length == 0;
    case kTypeSmallInt: case kTypeInteger:
        if (v.length != 4) return false;
        out.integer = integerOf(v);
        out.text.clear();
        return true;
    case kTypeBoolean:
        if (v.length != 1) return false;
        out.integer = p[0];
        out.text.clear();
        return true;
    case kTypeFloat: case kTypeDouble:
        if (v.length != (v.type == kTypeFloat ? 4u : 8u)) return false;
        out.real = realOf(v);
        out.text.clear();
        return true;
    case kTypeDate: case kTypeTime:
        if (v.length != 6) return false;
        std::memcpy(out.parts, p, 6);
        out.text.clear();
        return true;
    default:
        // Any other type is taken as bytes and never fails.
        out.text.assign(p, v.length);
        return true;
    }
}

bool sortValueNumber(const SortValue& v, double& out) {
    if (isIntegerType(v.type)) out = integerOf(v);
    else if (v.type == kTypeFloat || v.type == kTypeDouble) out = realOf(v);
    else return false;
    return true;
}

int compareSortValues(const SortValue& a, const SortValue& b) {
    if (isIntegerType(a.type) && isIntegerType(b.type)) return three(integerOf(a), integerOf(b));
    if (isTextType(a.type) && isTextType(b.type))
        return foldedCompare(std::string_view(a.bytes, a.length), std::string_view(b.bytes, b.length));
    // Types not paired above order by type code alone, so an integer and a double compare by type,
    // not by value.
    if (a.type != b.type) return three(a.type, b.type);
    switch (a.type) {
    case kTypeNull: return 0;
    case kTypeFloat: case kTypeDouble: return threeReal(realOf(a), realOf(b));
    case kTypeDate: case kTypeTime: {
        uint16_t x[3], y[3];
        std::memcpy(x, a.bytes, 6);
        std::memcpy(y, b.bytes, 6);
        for (int i = 0; i < 3; ++i)
            if (int c = three(x[i], y[i])) return c;
        return 0;
    }
    case kTypeBoolean: return three(uint8_t(a.bytes[0]), uint8_t(b.bytes[0]));
    default: return compareBytes(a, b);
    }
}

SortEntry SortOrder::entryOf(const char* row, uint32_t offset) const {
    // Unused slots stay zero in every entry, so with a chain of one column the second word never
    // decides.
    SortEntry e{{0, 0}, offset, {0, 0}};
    for (size_t j = 0; j < 2 && j < chain_.size(); ++j) {
        const SortValue v = sortColumn(row, chain_[j].column);
        uint64_t word = 0;
        bool exact = true;
        if (isIntegerType(v.type)) {
            // Flipping the sign bit makes unsigned order follow int32 order: -1 becomes 0x7FFFFFFF
            // and 0 becomes 0x80000000.
            word = uint32_t(integerOf(v)) ^ 0x80000000u;
        } else if (isTextType(v.type)) {
            word = prefixWord(v, true, exact);
        } else {
            switch (v.type) {
            case kTypeNull: break;
            case kTypeFloat: case kTypeDouble: {
                double x = realOf(v);
                if (std::isnan(x)) {
                    // All ones lies above every number's word, matching NaN after every number.
                    word = ~uint64_t(0);
                    break;
                }
                if (x == 0) x = 0;  // -0 orders as 0
                std::memcpy(&word, &x, 8);
                // Positives get the top bit set and negatives are inverted: 1.0
                // (0x3FF0000000000000) becomes 0xBFF0000000000000, and -1.0 becomes
                // 0x400FFFFFFFFFFFFF, below it.
                word = (word >> 63) ? ~word : word | (uint64_t(1) << 63);
                break;
            }
            case kTypeDate: case kTypeTime: {
                uint16_t p[3];
                std::memcpy(p, v.bytes, 6);
                word = (uint64_t(p[0]) << 32) | (uint64_t(p[1]) << 16) | p[2];
                break;
            }
            case kTypeBoolean: word = uint8_t(v.bytes[0]); break;
            default: word = prefixWord(v, false, exact); break;
            }
        }
        uint16_t rank = rankOf(v.type);
        // Inverting both rank and word lets an ascending comparison of tags and words give
        // descending order; kRankMask - rank stays clear of the inexact bit.
        if (chain_[j].descending) {
            rank = uint16_t(kRankMask - rank);
            word = ~word;
        }
        e.word[j] = word;
        // Only text longer than seven bytes is inexact, and that flag makes compare read the row
        // when the words tie.
        e.tag[j] = uint16_t(rank | (exact ? 0 : kInexact));
    }
    return e;
}

}  // namespace rt::db
