/*
 * Lends out and takes back the memory sorts work in, through a process-wide list of at most two
 * kept SortMemory objects guarded by one mutex. takeSortMemory pops a kept one before it
 * allocates, returnSortMemory empties a finished sort's memory and keeps it or lets it be freed,
 * and releaseKeptSortMemory drops the whole list.
 */
#include "database/sort_memory.h"

#include <cstring>
#include <mutex>

namespace rt::db {

namespace {
// An application may hold a few sorted cursors open at once; the ones beyond
// these simply allocate.
constexpr size_t kKept = 2;

// Function-local statics are built on first use, so the lock and the list exist whichever other
// statics start first.
std::mutex& keptLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::unique_ptr<SortMemory>>& kept() {
    static std::vector<std::unique_ptr<SortMemory>> memories;
    return memories;
}
}  // namespace

char* RowBuffer::extend(size_t count) {
    // Growth starts at 64 KiB and doubles until the request fits: with 64 KiB used and 100 KiB
    // asked, capacity goes to 128 KiB, then 256 KiB. The old bytes are copied over, so pointers
    // handed out earlier point into freed memory.
    if (capacity_ - size_ < count) {
        size_t capacity = capacity_ ? capacity_ : 64 * 1024;
        while (capacity - size_ < count) capacity *= 2;
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (size_) std::memcpy(larger.get(), data_.get(), size_);
        data_ = std::move(larger);
        capacity_ = capacity;
    }
    char* at = data_.get() + size_;
    size_ += count;
    return at;
}

std::unique_ptr<SortMemory> takeSortMemory() {
    {
        std::lock_guard<std::mutex> hold(keptLock());
        if (!kept().empty()) {
            auto memory = std::move(kept().back());
            kept().pop_back();
            return memory;
        }
    }
    return std::make_unique<SortMemory>();
}

void returnSortMemory(std::unique_ptr<SortMemory> memory, size_t limit) {
    if (!memory) return;
    memory->rows.clear();
    memory->entries.clear();
    // Clearing keeps capacity, so bytesHeld still counts every block allocated; a memory over the
    // limit is freed as the pointer leaves scope.
    if (memory->bytesHeld() > limit) return;
    std::lock_guard<std::mutex> hold(keptLock());
    if (kept().size() < kKept) kept().push_back(std::move(memory));
}

void releaseKeptSortMemory() {
    // The kept memories are swapped out under the lock and destroyed when this vector goes, after
    // the lock is released.
    std::vector<std::unique_ptr<SortMemory>> released;
    {
        std::lock_guard<std::mutex> hold(keptLock());
        released.swap(kept());
    }
}

}  // namespace rt::db
