// Fixed-size sort keys for rows sorted in memory: each compared column of a
// row as one unsigned 64-bit word, so that comparing the words in order gives
// the same answer as comparing the values (NULL first, descending columns
// inverted). Only the leading compared columns that hold a single fixed-size
// type in every row (integers, booleans, floats or doubles without NaN, dates,
// times) get words; texts and mixed types are left to the value comparison.
#pragma once

#include <cstdint>
#include <vector>

#include "database/sort_run.h"

namespace rt::db {

struct ComparedColumn {
    int column;
    bool descending;
};

// Fills `words` with `width` words per row, row after row, and returns the
// width: how many of the leading columns of `order` the words stand for.
size_t makeSortKeys(const std::vector<SortRow>& rows, const std::vector<ComparedColumn>& order,
                    std::vector<uint64_t>& words);

}  // namespace rt::db
