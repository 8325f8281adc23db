// Rows as the sort holds them, in memory and in its temporary runs alike: for
// each column in order a u16 type code, a u32 byte length and the value's
// bytes, all in the machine's byte order (these bytes never outlive the query).
// Keeping rows in this one form lets the sort pack them into one buffer,
// write them to runs and read them back without converting them, and compare
// them where they lie.
//
// Value order: integers (smallint and integer alike) numerically, texts
// (varchar and foreign text alike) byte by byte after case folding with a
// proper prefix first, reals by value (-0 equal to 0, NaN after every number),
// dates and times field by field, booleans false first, other values by their
// bytes; values of different types by type code, NULL first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/record_codec.h"

namespace rt::db {

using SortRow = std::vector<Value>;

constexpr uint32_t kSortColumnHeader = 6;  // u16 type code, u32 length

// Bytes a value takes in a row, header included.
uint32_t sortValueSize(const Value& v);
// Bytes a row takes (and so counts against the sort's memory budget).
uint32_t sortRowSize(const SortRow& row);
// Writes the value, header included, at out (sortValueSize(v) bytes).
void writeSortValue(const Value& v, char* out);

// One column of a row where it lies.
struct SortValue {
    uint16_t type = kTypeNull;
    uint32_t length = 0;
    const char* bytes = nullptr;
};

inline SortValue sortValueAt(const char* at) {
    SortValue v;
    std::memcpy(&v.type, at, 2);
    std::memcpy(&v.length, at + 2, 4);
    v.bytes = at + kSortColumnHeader;
    return v;
}
// Column `column` of the row starting at `row`.
inline SortValue sortColumn(const char* row, int column) {
    for (; column > 0; --column) {
        uint32_t length;
        std::memcpy(&length, row + 2, 4);
        row += kSortColumnHeader + length;
    }
    return sortValueAt(row);
}
uint32_t sortRowLength(const char* row, int columns);

// The value as the executor hands it on; false when the bytes do not fit the type.
bool readSortValue(const SortValue& v, Value& out);
// smallint, integer, float and double as a number; false for any other type.
bool sortValueNumber(const SortValue& v, double& out);
// Three-way comparison in the value order above.
int compareSortValues(const SortValue& a, const SortValue& b);

// A column of the comparison chain (the sort keys, then the other columns).
struct SortColumn {
    int column;
    bool descending;
};

// A row's place in the sort: the first two columns of the chain as ordered
// words, so that most comparisons decide on them without reading the row.
// Each word has a tag: the type's rank (which orders values of different
// types), and a flag telling that equal words may still hide different values.
struct SortEntry {
    uint64_t word[2];
    uint32_t offset;  // where the row lies in its buffer
    uint16_t tag[2];
};

class SortOrder {
public:
    static constexpr uint16_t kRankMask = 0x7FFF;
    static constexpr uint16_t kInexact = 0x8000;

    SortOrder() = default;
    SortOrder(std::vector<SortColumn> chain, int columns) : chain_(std::move(chain)), columns_(columns) {}

    int columns() const { return columns_; }
    // Whether the two words of entries that are all exact decide every comparison.
    bool wordsDecide() const { return chain_.size() <= 2; }
    SortEntry entryOf(const char* row, uint32_t offset) const;
    // Three-way comparison of two rows with their entries.
    int compare(const SortEntry& a, const char* rowA, const SortEntry& b, const char* rowB) const {
        if (!((a.tag[0] | a.tag[1] | b.tag[0] | b.tag[1]) & kInexact)) {
            // Exact words decide the first two columns; the row is read only
            // when they tie and the chain goes on.
            if (int c = compareWords(a, b)) return c;
            return chain_.size() > 2 ? compareFrom(2, rowA, rowB) : 0;
        }
        const size_t worded = chain_.size() < 2 ? chain_.size() : 2;
        for (size_t j = 0; j < worded; ++j) {
            if ((a.tag[j] ^ b.tag[j]) & kRankMask) return (a.tag[j] & kRankMask) < (b.tag[j] & kRankMask) ? -1 : 1;
            if (a.word[j] != b.word[j]) return a.word[j] < b.word[j] ? -1 : 1;
            if ((a.tag[j] | b.tag[j]) & kInexact)
                if (int c = compareColumn(j, rowA, rowB)) return c;
        }
        return compareFrom(worded, rowA, rowB);
    }

private:
    static int compareWords(const SortEntry& a, const SortEntry& b) {
        if (a.tag[0] != b.tag[0]) return a.tag[0] < b.tag[0] ? -1 : 1;
        if (a.word[0] != b.word[0]) return a.word[0] < b.word[0] ? -1 : 1;
        if (a.tag[1] != b.tag[1]) return a.tag[1] < b.tag[1] ? -1 : 1;
        if (a.word[1] != b.word[1]) return a.word[1] < b.word[1] ? -1 : 1;
        return 0;
    }
    int compareFrom(size_t first, const char* rowA, const char* rowB) const {
        for (size_t j = first; j < chain_.size(); ++j)
            if (int c = compareColumn(j, rowA, rowB)) return c;
        return 0;
    }
    int compareColumn(size_t j, const char* rowA, const char* rowB) const {
        const int c = compareSortValues(sortColumn(rowA, chain_[j].column), sortColumn(rowB, chain_[j].column));
        return chain_[j].descending ? -c : c;
    }

    std::vector<SortColumn> chain_;
    int columns_ = 0;
};

}  // namespace rt::db
