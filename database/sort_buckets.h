// Dealing sort entries into buckets by their first comparison column, when
// that column takes few distinct values (a GROUP BY key, a status column):
// the buckets come in value order, so each can then be sorted on its own,
// which spares most comparisons the first column and cuts the depth of the sort.
#pragma once

#include <cstdint>
#include <vector>

#include "database/sort_row.h"

namespace rt::db {

struct BucketTable {
    struct Slot {
        uint64_t word = 0;
        uint32_t rank = 0;   // the rank plus one; 0: the slot is free
        uint32_t count = 0;  // entries of the value; then the next place in its bucket
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> used;  // the slots taken, in the order found
    std::vector<uint32_t> ends;  // where each bucket ends, buckets in value order
};

// Reorders `entries` bucket after bucket, buckets in the order of the first
// column's rank and word (entries within a bucket in no particular order) and
// sets table.ends; rankMask takes the rank out of a tag. False, with `entries` untouched, when the column has too
// many distinct values for buckets to pay. `scratch` and `table` are working
// memory kept by the caller.
bool dealIntoBuckets(std::vector<SortEntry>& entries, std::vector<SortEntry>& scratch, BucketTable& table,
                     uint16_t rankMask);

}  // namespace rt::db
