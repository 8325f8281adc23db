#include "database/sort_buckets.h"

#include <algorithm>

namespace rt::db {

namespace {
constexpr size_t kMinEntries = 1024;  // fewer: a plain sort is as quick
constexpr size_t kMaxBuckets = 4096;
constexpr size_t kSlotBits = 13;      // twice kMaxBuckets slots: short probes
constexpr size_t kPerBucket = 16;     // fewer entries per value on average: no gain

uint32_t slotOf(uint64_t word, uint32_t rank) {
    const uint64_t h = (word ^ (uint64_t(rank) << 48)) * 0x9E3779B97F4A7C15ull;
    return uint32_t(h >> (64 - kSlotBits));
}
}  // namespace

bool dealIntoBuckets(std::vector<SortEntry>& entries, std::vector<SortEntry>& scratch, BucketTable& table,
                     uint16_t rankMask) {
    const size_t n = entries.size();
    if (n < kMinEntries) return false;
    const size_t limit = std::min(kMaxBuckets, n / kPerBucket);
    table.slots.assign(size_t(1) << kSlotBits, BucketTable::Slot());
    table.used.clear();
    const uint32_t mask = (uint32_t(1) << kSlotBits) - 1;
    auto find = [&table, mask, rankMask](const SortEntry& e) -> BucketTable::Slot& {
        const uint32_t rank = uint32_t(e.tag[0] & rankMask) + 1;
        uint32_t at = slotOf(e.word[0], rank);
        for (;; at = (at + 1) & mask) {
            BucketTable::Slot& s = table.slots[at];
            if (s.rank == 0) {
                s.word = e.word[0];
                s.rank = rank;
                table.used.push_back(at);
                return s;
            }
            if (s.rank == rank && s.word == e.word[0]) return s;
        }
    };
    for (const SortEntry& e : entries) {
        ++find(e).count;
        if (table.used.size() > limit) return false;
    }
    // Buckets in value order; each slot's count becomes the place its next entry goes.
    std::sort(table.used.begin(), table.used.end(), [&table](uint32_t a, uint32_t b) {
        const BucketTable::Slot& x = table.slots[a];
        const BucketTable::Slot& y = table.slots[b];
        return x.rank != y.rank ? x.rank < y.rank : x.word < y.word;
    });
    table.ends.clear();
    uint32_t place = 0;
    for (uint32_t at : table.used) {
        BucketTable::Slot& s = table.slots[at];
        const uint32_t count = s.count;
        s.count = place;
        place += count;
        table.ends.push_back(place);
    }
    // The scratch array keeps its length from sort to sort: growing it is the
    // only time it is filled.
    if (scratch.size() < n) scratch.resize(n);
    for (const SortEntry& e : entries) scratch[find(e).count++] = e;
    entries.swap(scratch);
    entries.resize(n);
    return true;
}

}  // namespace rt::db
