// The process's C++ operator new and delete. The runtime's own C++ code
// (SQL statements and their cursors, rows, strings, window bookkeeping) makes
// and frees many small blocks, and every block from the C heap costs a trip
// through the system heap's lock and free-list walk. Blocks up to
// kLargestSmall bytes come instead from free lists of a few fixed sizes, carved
// out of 64 KB chunks taken from the system; larger blocks go to the C heap
// behind a 16-byte header of our own.
//
// A chunk holds blocks of one size; its header says which and keeps one bit
// per block that is set while the block is free. A bit per 64 KB of address
// space tells whether a pointer lies in one of our chunks, so blocks carry no
// header and delete needs no size. Chunks are kept for the life of the
// process: freed blocks go back on their size's list for reuse. One spin lock
// guards the lists (Threads allocate too); it is held for a few instructions
// only.
//
// Every block is aligned to __STDCPP_DEFAULT_NEW_ALIGNMENT__ (16 here), the
// alignment the compiler assumes for what operator new returns.
//
// Delete checks what it is given, and a fault ends the process at once with a
// message naming it (written to the standard error, or shown when there is
// none): a pointer freed twice, a pointer into the middle of a block, a
// pointer no allocation returned. A free block's link to the next one is kept
// encoded with a secret drawn from the system's random generator at the first
// allocation and the link's own address, and checked when the block is taken
// again: a block written after it was freed, or a forged link, is caught
// before the allocator hands out the address it holds.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "object/heap_fault.h"

namespace {

constexpr size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kAlignment == 16 || kAlignment == 8, "block sizes and headers below assume 8 or 16");
constexpr size_t kChunkBytes = 0x10000;  // the system's allocation granularity
constexpr size_t kLargestSmall = 512;
constexpr size_t kSmallestBlock = 16;  // a multiple of kAlignment, as every size below
constexpr size_t kMostBlocks = kChunkBytes / kSmallestBlock;

constexpr uint16_t kClassSizes[] = {16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};
constexpr int kClassCount = int(sizeof kClassSizes / sizeof kClassSizes[0]);

// The size class of every request size in 16-byte steps, built at compile time.
struct ClassTable {
    uint8_t of[kLargestSmall / 16 + 1];
    constexpr ClassTable() : of() {
        int c = 0;
        for (size_t step = 0; step <= kLargestSmall / 16; ++step) {
            while (kClassSizes[c] < step * 16) ++c;
            of[step] = uint8_t(c);
        }
    }
};
constexpr ClassTable kClassOf;
constexpr bool classSizesAligned() {
    for (uint16_t size : kClassSizes)
        if (size % kAlignment) return false;
    return true;
}
static_assert(classSizesAligned(), "every block size keeps the next block aligned");

struct FreeBlock {
    uintptr_t encodedNext;
};

struct ChunkHeader {
    uint32_t sizeClass;
    uint32_t blockSize;
    uint32_t blockCount;
    uint32_t reciprocal;  // floor(2^32 / blockSize) + 1: offset / size by one multiply
    uint32_t freeBits[kMostBlocks / 32];
};
constexpr size_t kFirstBlock = (sizeof(ChunkHeader) + kAlignment - 1) / kAlignment * kAlignment;

// Blocks of the C heap: the header before the block says it is one of ours.
struct LargeHeader {
    uintptr_t cookie;  // secret ^ block address ^ kLargeTag while allocated, ^ kFreedLargeTag once freed
    uint32_t bytes;
    uint32_t unused[(kAlignment - 8) / 4];
};
static_assert(sizeof(LargeHeader) % kAlignment == 0, "large blocks stay aligned");
constexpr uintptr_t kLargeTag = 0x4C415247;
constexpr uintptr_t kFreedLargeTag = 0x46524545;

// All zero before any constructor runs, so operator new works during static
// initialisation too.
FreeBlock* freeLists[kClassCount];
char* carveNext[kClassCount];
char* carveEnd[kClassCount];
uint32_t ownedChunks[(uint64_t(1) << 32) / kChunkBytes / 32];
uintptr_t secret;
volatile LONG heapLock;

void lock() {
    for (int spins = 0; InterlockedExchange(&heapLock, 1) != 0; ++spins) {
        if (spins < 64) YieldProcessor();
        else if (spins < 128) SwitchToThread();
        else Sleep(1);
    }
}

// A plain store releases on x86, whose stores are never reordered with the
// loads and stores before them; the barrier keeps the compiler from doing so.
void unlock() {
    __atomic_store_n(&heapLock, 0, __ATOMIC_RELEASE);
}

using rt::heapFault;

inline uintptr_t encodeLink(const FreeBlock* block, const FreeBlock* next) {
    return uintptr_t(next) ^ secret ^ uintptr_t(block);
}
inline FreeBlock* decodeLink(const FreeBlock* block) {
    return reinterpret_cast<FreeBlock*>(block->encodedNext ^ secret ^ uintptr_t(block));
}

// ---- chunks ----

inline bool owned(const void* p) {
    uint32_t chunk = uint32_t(uintptr_t(p) / kChunkBytes);
    return (ownedChunks[chunk / 32] >> (chunk % 32)) & 1;
}
inline ChunkHeader* chunkOf(const void* p) {
    return reinterpret_cast<ChunkHeader*>(uintptr_t(p) & ~uintptr_t(kChunkBytes - 1));
}

// The block's index in its chunk, or -1 when p is not the start of a block.
inline int32_t blockIndex(const ChunkHeader* chunk, const void* p) {
    uint32_t offset = uint32_t(uintptr_t(p) - uintptr_t(chunk));
    if (offset < kFirstBlock) return -1;
    offset -= uint32_t(kFirstBlock);
    uint32_t index = uint32_t((uint64_t(offset) * chunk->reciprocal) >> 32);
    if (index * chunk->blockSize != offset || index >= chunk->blockCount) return -1;
    return int32_t(index);
}

inline bool freeBit(const ChunkHeader* chunk, int32_t index) {
    return (chunk->freeBits[index / 32] >> (index % 32)) & 1;
}
inline void flipFreeBit(ChunkHeader* chunk, int32_t index) { chunk->freeBits[index / 32] ^= 1u << (index % 32); }

// Called with the lock held: a fresh chunk for one size class.
bool newChunk(int sizeClass) {
    if (!secret) secret = rt::drawHeapSecret();
    void* memory = VirtualAlloc(nullptr, kChunkBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return false;
    auto* header = static_cast<ChunkHeader*>(memory);
    const uint32_t size = kClassSizes[sizeClass];
    header->sizeClass = uint32_t(sizeClass);
    header->blockSize = size;
    header->blockCount = uint32_t((kChunkBytes - kFirstBlock) / size);
    header->reciprocal = uint32_t((uint64_t(1) << 32) / size) + 1;
    uint32_t chunk = uint32_t(uintptr_t(memory) / kChunkBytes);
    ownedChunks[chunk / 32] |= 1u << (chunk % 32);
    carveNext[sizeClass] = static_cast<char*>(memory) + kFirstBlock;
    carveEnd[sizeClass] = static_cast<char*>(memory) + kFirstBlock + header->blockCount * size;
    return true;
}

// When the process runs with the system heap's free checking on (the image
// file execution option "GlobalFlag", used by the GUI tests to make a use of a
// freed object fail at once), every block goes to the system heap so that the
// checks see it.
bool systemHeapChecked() {
    static int checked = -1;
    if (checked < 0) {
        constexpr ULONG kHeapFreeChecking = 0x20;
        // The 32-bit process environment block, at offset 0x30 of the thread's block.
        uintptr_t block;
        __asm__("movl %%fs:0x30, %0" : "=r"(block));
        const auto* peb = reinterpret_cast<const uint8_t*>(block);
        checked = (*reinterpret_cast<const ULONG*>(peb + 0x68) & kHeapFreeChecking) ? 1 : 0;  // NtGlobalFlag
    }
    return checked == 1;
}

// ---- blocks of the C heap ----

void* allocateLarge(size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(LargeHeader)) return nullptr;
    auto* header = static_cast<LargeHeader*>(_aligned_malloc(sizeof(LargeHeader) + bytes, kAlignment));
    if (!header) return nullptr;
    if (!secret) {
        lock();
        if (!secret) secret = rt::drawHeapSecret();
        unlock();
    }
    void* block = header + 1;
    header->cookie = secret ^ uintptr_t(block) ^ kLargeTag;
    header->bytes = uint32_t(bytes);
    return block;
}

bool readable(const void* p, size_t n) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT) return false;
    if (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    return uintptr_t(p) + n <= uintptr_t(info.BaseAddress) + info.RegionSize;
}

void releaseLarge(void* p) {
    if (uintptr_t(p) % kAlignment) heapFault(rt::kForeignPointer, p);
    auto* header = static_cast<LargeHeader*>(p) - 1;
    // A header on the block's own page is there to read; one on the page
    // before may not be (a foreign pointer at a page's start).
    if ((uintptr_t(p) & 0xFFF) < sizeof(LargeHeader) && !readable(header, sizeof(LargeHeader)))
        heapFault(rt::kForeignPointer, p);
    if (header->cookie != (secret ^ uintptr_t(p) ^ kLargeTag)) {
        // Unless the C heap has reused it meanwhile, a freed block says so.
        if (header->cookie == (secret ^ uintptr_t(p) ^ kFreedLargeTag)) heapFault(rt::kFreedTwice, p);
        heapFault(rt::kForeignPointer, p);
    }
    header->cookie = secret ^ uintptr_t(p) ^ kFreedLargeTag;
    _aligned_free(header);
}

// ---- blocks of the chunks ----

void* allocate(size_t bytes) {
    if (bytes <= kLargestSmall && !systemHeapChecked()) {
        int c = kClassOf.of[(bytes + 15) / 16];
        size_t size = kClassSizes[c];
        lock();
        void* block = nullptr;
        if (FreeBlock* f = freeLists[c]) {
            // The head was checked when it became the head; its link is
            // checked now, before it can become the head in turn.
            FreeBlock* next = decodeLink(f);
            if (next) {
                ChunkHeader* chunk = owned(next) ? chunkOf(next) : nullptr;
                int32_t index = chunk && chunk->sizeClass == uint32_t(c) ? blockIndex(chunk, next) : -1;
                if (index < 0 || !freeBit(chunk, index))
                    heapFault(rt::kDamagedLink, f);
            }
            ChunkHeader* chunk = chunkOf(f);
            flipFreeBit(chunk, blockIndex(chunk, f));
            freeLists[c] = next;
            block = f;
        } else if ((carveNext[c] && size_t(carveEnd[c] - carveNext[c]) >= size) || newChunk(c)) {
            block = carveNext[c];
            carveNext[c] += size;
        }
        unlock();
        if (block) return block;
        // No chunk to be had: the C heap may still have room.
    }
    return allocateLarge(bytes);
}

void release(void* p) {
    if (!p) return;
    if (!owned(p)) {
        releaseLarge(p);
        return;
    }
    ChunkHeader* chunk = chunkOf(p);
    int32_t index = blockIndex(chunk, p);
    if (index < 0) heapFault(rt::kInteriorPointer, p);
    const uint32_t c = chunk->sizeClass;
    FreeBlock* block = static_cast<FreeBlock*>(p);
    lock();
    // A block of the chunk being carved that was never handed out.
    if (static_cast<char*>(p) >= carveNext[c] && static_cast<char*>(p) < carveEnd[c])
        heapFault(rt::kForeignPointer, p);
    if (freeBit(chunk, index)) heapFault(rt::kFreedTwice, p);
    flipFreeBit(chunk, index);
    block->encodedNext = encodeLink(block, freeLists[c]);
    freeLists[c] = block;
    unlock();
}

void* allocateOrThrow(size_t bytes) {
    for (;;) {
        if (void* p = allocate(bytes)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(size_t bytes) noexcept {
    try {
        return allocateOrThrow(bytes);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
