#include "object/memory.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "object/process_hooks.h"

namespace rt {
namespace {

CRITICAL_SECTION globalLock;

struct FreeBlock {
    FreeBlock* next;
};

// Index 0 is unused so that the class number indexes directly.
FreeBlock* freeLists[kSizeClasses + 1];
uint8_t* chunkRest = nullptr;
int chunkBytesLeft = 0;
int64_t bytesInUse = 0;

struct LockGuard {
    LockGuard() { EnterCriticalSection(&globalLock); }
    ~LockGuard() { LeaveCriticalSection(&globalLock); }
};

inline int sizeClassOf(int size) { return (size + 3) / 4; }

}  // namespace

// Once per process: setting up a critical section again while another thread
// waits on it or holds it would corrupt it (test programs call this from many
// fixtures while threads of earlier tests may still run).
void initGlobalLock() {
    static LONG initialised = 0;
    if (InterlockedCompareExchange(&initialised, 1, 0) == 0) InitializeCriticalSection(&globalLock);
}
void enterGlobalLock() { EnterCriticalSection(&globalLock); }
void leaveGlobalLock() { LeaveCriticalSection(&globalLock); }

void memOutOfMemory() {
    // Shown without allocating: the message path writes from static text only.
    showProcessMessage("Message", "This application has run out of memory and must quit now.");
    ExitProcess(0);
}

namespace {

// The small-block path with the global lock already held.
void* allocateSmallLocked(int c, int size) {
    bytesInUse += size;
    if (FreeBlock* b = freeLists[c]) {
        freeLists[c] = b->next;
        return b;
    }
    int bytes = 4 * c;
    if (chunkBytesLeft < bytes) {
        // The rest of the old chunk stays unused; chunks are never given back.
        auto* chunk = static_cast<uint8_t*>(std::malloc(kChunkSize));
        if (!chunk) {
            LeaveCriticalSection(&globalLock);
            memOutOfMemory();
        }
        chunkRest = chunk;
        chunkBytesLeft = kChunkSize;
    }
    void* block = chunkRest;
    chunkRest += bytes;
    chunkBytesLeft -= bytes;
    return block;
}

// Any size (above 0) with the global lock already held.
void* allocateLocked(int size) {
    int c = sizeClassOf(size);
    if (c <= kSizeClasses) return allocateSmallLocked(c, size);
    void* block = std::malloc(static_cast<size_t>(size));
    if (!block) {
        LeaveCriticalSection(&globalLock);
        memOutOfMemory();
    }
    return block;
}

void freeLocked(void* block, int size) {
    int c = sizeClassOf(size);
    if (c > kSizeClasses) {
        std::free(block);
        return;
    }
    bytesInUse -= size;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = freeLists[c];
    freeLists[c] = b;
}

}  // namespace

void* memAllocate(int size) {
    if (size <= 0) return nullptr;
    LockGuard lock;
    return allocateLocked(size);
}

void memFree(void* block, int size) {
    if (!block || size <= 0) return;
    LockGuard lock;
    freeLocked(block, size);
}

// A string value is a record and its buffer: one turn of the lock for both.
void memAllocateTwo(int firstSize, void** first, int secondSize, void** second) {
    LockGuard lock;
    *first = firstSize > 0 ? allocateLocked(firstSize) : nullptr;
    *second = secondSize > 0 ? allocateLocked(secondSize) : nullptr;
}

void memFreeTwo(void* first, int firstSize, void* second, int secondSize) {
    LockGuard lock;
    if (first && firstSize > 0) freeLocked(first, firstSize);
    if (second && secondSize > 0) freeLocked(second, secondSize);
}

void* memAllocateZeroed(int size) {
    if (size <= 0) return nullptr;
    void* block = std::calloc(1, static_cast<size_t>(size));
    if (!block) memOutOfMemory();
    return block;
}

void* memAllocateChecked(int size) {
    if (size <= 0) return nullptr;
    auto* raw = static_cast<uint32_t*>(memAllocate(size + 8));
    raw[0] = static_cast<uint32_t>(size);
    raw[1] = kCheckedTag;
    return raw + 2;
}

void memFreeChecked(void* block) {
    if (!block) return;
    uint32_t* raw = static_cast<uint32_t*>(block) - 2;
    // A block freed twice (or never checked) would sit on a free list twice and
    // later be handed out to two owners; leave it alone instead.
    if (raw[1] != kCheckedTag) return;
    raw[1] = kCheckedFreedTag;
    memFree(raw, static_cast<int>(raw[0]) + 8);
}

int64_t memBytesInUse() {
    LockGuard lock;
    return bytesInUse;
}

int memFreeListRepeats() {
    LockGuard lock;
    int repeats = 0;
    std::unordered_set<const FreeBlock*> seen;
    for (int c = 1; c <= kSizeClasses; ++c) {
        seen.clear();
        // A block pushed twice links back into its own list: stop at the repeat.
        for (const FreeBlock* b = freeLists[c]; b; b = b->next)
            if (!seen.insert(b).second) {
                ++repeats;
                break;
            }
    }
    return repeats;
}

int memCurrentChunkBytesLeft() {
    LockGuard lock;
    return chunkBytesLeft;
}

}  // namespace rt
