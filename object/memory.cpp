#include "object/memory.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "object/heap_fault.h"
#include "object/process_hooks.h"

namespace rt {
namespace {

CRITICAL_SECTION globalLock;

// A free block's first word links to the next free block of its class,
// encoded: next ^ linkSecret ^ the block's own address. A block written after
// it was freed, or a forged link, then decodes to an address that is no free
// block, and the allocator stops before handing it out.
struct FreeBlock {
    uintptr_t encodedNext;
};
uintptr_t linkSecret;  // drawn once, before the first allocation

// Index 0 is unused so that the class number indexes directly.
FreeBlock* freeLists[kSizeClasses + 1];
uint8_t* chunkRest = nullptr;
int chunkBytesLeft = 0;
int64_t bytesInUse = 0;

// Chunks come seven at a time from a 64 KB region of the system's, aligned
// to their own size. The region's first 8192 bytes hold, for each of its
// chunks, two bits per 4-byte unit: "a block starts here" (set when the block
// is carved) and "the block is free" (set while it is on a free list). A bit
// per 8192 bytes of address space says which chunks are ours. So a free can
// tell a block it handed out from a pointer into the middle of one, a block
// already free, or memory that is not ours, without a header on the block.
constexpr uintptr_t kRegionBytes = 0x10000;
constexpr int kChunksPerRegion = int(kRegionBytes / kChunkSize) - 1;
constexpr int kUnitsPerChunk = kChunkSize / 4;
struct ChunkBits {
    uint32_t starts[kUnitsPerChunk / 32];
    uint32_t free[kUnitsPerChunk / 32];
};
static_assert(sizeof(ChunkBits) * kChunksPerRegion <= size_t(kChunkSize), "the bits fit the region's first chunk");
uint32_t ownedChunks[(uint64_t(1) << 32) / kChunkSize / 32];
uint8_t* spareChunks = nullptr;
int spareChunkCount = 0;

inline bool ownedChunk(uintptr_t p) {
    uint32_t chunk = uint32_t(p / kChunkSize);
    return (ownedChunks[chunk / 32] >> (chunk % 32)) & 1;
}
inline ChunkBits* bitsOf(uintptr_t p) {
    auto* region = reinterpret_cast<ChunkBits*>(p & ~(kRegionBytes - 1));
    return region + ((p / kChunkSize) % (kRegionBytes / kChunkSize)) - 1;
}
inline uint32_t unitOf(uintptr_t p) { return uint32_t(p % kChunkSize) / 4; }
inline bool bitSet(const uint32_t* bits, uint32_t unit) { return (bits[unit / 32] >> (unit % 32)) & 1; }
inline void flipBit(uint32_t* bits, uint32_t unit) { bits[unit / 32] ^= 1u << (unit % 32); }

// A free block's bits, or null when p cannot be one (the caller reports).
inline ChunkBits* freeBlockBits(uintptr_t p) {
    if ((p & 3) || !ownedChunk(p)) return nullptr;
    ChunkBits* bits = bitsOf(p);
    uint32_t unit = unitOf(p);
    return bitSet(bits->starts, unit) && bitSet(bits->free, unit) ? bits : nullptr;
}

// Called with the lock held: an 8192-byte chunk, or null.
uint8_t* takeChunk() {
    if (spareChunkCount == 0) {
        auto* region = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, kRegionBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!region) return nullptr;
        spareChunks = region + kChunkSize;
        spareChunkCount = kChunksPerRegion;
        for (int i = 1; i <= kChunksPerRegion; ++i) {
            uint32_t chunk = uint32_t(uintptr_t(region) / kChunkSize) + uint32_t(i);
            ownedChunks[chunk / 32] |= 1u << (chunk % 32);
        }
    }
    uint8_t* chunk = spareChunks;
    spareChunks += kChunkSize;
    --spareChunkCount;
    return chunk;
}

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
    if (InterlockedCompareExchange(&initialised, 1, 0) == 0) {
        linkSecret = drawHeapSecret();
        InitializeCriticalSection(&globalLock);
    }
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
        // The head was checked when it became the head; its link is checked
        // now, before the block it names can become the head in turn.
        uintptr_t next = b->encodedNext ^ linkSecret ^ uintptr_t(b);
        if (next && !freeBlockBits(next)) heapFault(kDamagedLink, b);
        flipBit(bitsOf(uintptr_t(b))->free, unitOf(uintptr_t(b)));
        freeLists[c] = reinterpret_cast<FreeBlock*>(next);
        return b;
    }
    int bytes = 4 * c;
    if (chunkBytesLeft < bytes) {
        // The rest of the old chunk stays unused; chunks are never given back.
        uint8_t* chunk = takeChunk();
        if (!chunk) {
            LeaveCriticalSection(&globalLock);
            memOutOfMemory();
        }
        chunkRest = chunk;
        chunkBytesLeft = kChunkSize;
    }
    void* block = chunkRest;
    flipBit(bitsOf(uintptr_t(block))->starts, unitOf(uintptr_t(block)));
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
    const uintptr_t p = uintptr_t(block);
    if ((p & 3) || !ownedChunk(p)) heapFault(kForeignPointer, block);
    ChunkBits* bits = bitsOf(p);
    const uint32_t unit = unitOf(p);
    if (!bitSet(bits->starts, unit)) heapFault(kInteriorPointer, block);
    if (bitSet(bits->free, unit)) heapFault(kFreedTwice, block);
    flipBit(bits->free, unit);
    bytesInUse -= size;
    auto* b = static_cast<FreeBlock*>(block);
    b->encodedNext = uintptr_t(freeLists[c]) ^ linkSecret ^ p;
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
        for (const FreeBlock* b = freeLists[c]; b;
             b = reinterpret_cast<const FreeBlock*>(b->encodedNext ^ linkSecret ^ uintptr_t(b)))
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
