// The memory a sort keeps its rows in: one buffer of packed rows and the
// array of their entries. Both are kept for the next sort when a sort ends,
// because under Wine every fresh large block comes straight from the system
// and costs a page fault per page on first touch; a kept block is warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "database/sort_buckets.h"
#include "database/sort_row.h"

namespace rt::db {

// Rows packed one after another; grows by doubling.
class RowBuffer {
public:
    RowBuffer() = default;
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // Room for `count` more bytes at the end, counted as used.
    char* extend(size_t count);
    void clear() { size_ = 0; }
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

struct SortMemory {
    RowBuffer rows;
    std::vector<SortEntry> entries;
    // Working memory of dealing the entries into buckets.
    std::vector<SortEntry> scratch;
    BucketTable buckets;

    size_t bytesHeld() const {
        return rows.capacity() + (entries.capacity() + scratch.capacity()) * sizeof(SortEntry) +
               buckets.slots.capacity() * sizeof(BucketTable::Slot);
    }
};

// Memory for a new sort: a kept one when there is, else a fresh one.
std::unique_ptr<SortMemory> takeSortMemory();
// Hands a sort's memory back, emptied. It is kept for the next sort when it
// holds no more than `limit` bytes and few others are kept; else freed.
void returnSortMemory(std::unique_ptr<SortMemory> memory, size_t limit);
// Frees the memory kept for later sorts (a database closing gives it back to
// the system rather than holding it for a sort that may never come).
void releaseKeptSortMemory();

}  // namespace rt::db
