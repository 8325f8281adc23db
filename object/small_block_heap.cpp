// The process's C++ operator new and delete. The runtime's own C++ code
// (SQL statements and their cursors, rows, strings, window bookkeeping) makes
// and frees many small blocks, and every block from the C heap costs a trip
// through the system heap's lock and free-list walk. Blocks up to
// kLargestSmall bytes come instead from free lists of a few fixed sizes, carved
// out of 64 KB chunks taken from the system; larger blocks go to malloc.
//
// A chunk holds blocks of one size; its first bytes say which. A bit per
// 64 KB of address space tells whether a pointer lies in one of our chunks, so
// blocks carry no header and delete needs no size. Chunks are kept for the
// life of the process: freed blocks go back on their size's list for reuse.
// One spin lock guards the lists (Threads allocate too); it is held for a few
// instructions only.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kChunkBytes = 0x10000;  // the system's allocation granularity
constexpr size_t kChunkHeader = 16;      // keeps blocks of 16-byte multiples 16-aligned
constexpr size_t kLargestSmall = 512;

// Block sizes: 8-byte steps to 128, then quarter steps of each power of two.
constexpr uint16_t kClassSizes[] = {8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112,
                                    120, 128, 160, 192, 224, 256, 320, 384, 448, 512};
constexpr int kClassCount = int(sizeof kClassSizes / sizeof kClassSizes[0]);

// The size class of every request size in 8-byte steps, built at compile time.
struct ClassTable {
    uint8_t of[kLargestSmall / 8 + 1];
    constexpr ClassTable() : of() {
        int c = 0;
        for (size_t step = 0; step <= kLargestSmall / 8; ++step) {
            while (kClassSizes[c] < step * 8) ++c;
            of[step] = uint8_t(c);
        }
    }
};
constexpr ClassTable kClassOf;

struct FreeBlock {
    FreeBlock* next;
};

struct ChunkHeader {
    uint32_t sizeClass;
};

// All zero before any constructor runs, so operator new works during static
// initialisation too.
FreeBlock* freeLists[kClassCount];
char* carveNext[kClassCount];
char* carveEnd[kClassCount];
uint32_t ownedChunks[(uint64_t(1) << 32) / kChunkBytes / 32];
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

bool owned(const void* p) {
    uint32_t chunk = uint32_t(uintptr_t(p) / kChunkBytes);
    return (ownedChunks[chunk / 32] >> (chunk % 32)) & 1;
}

// Called with the lock held: a fresh chunk for one size class.
bool newChunk(int sizeClass) {
    void* memory = VirtualAlloc(nullptr, kChunkBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return false;
    static_cast<ChunkHeader*>(memory)->sizeClass = uint32_t(sizeClass);
    uint32_t chunk = uint32_t(uintptr_t(memory) / kChunkBytes);
    ownedChunks[chunk / 32] |= 1u << (chunk % 32);
    carveNext[sizeClass] = static_cast<char*>(memory) + kChunkHeader;
    carveEnd[sizeClass] = static_cast<char*>(memory) + kChunkBytes;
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

void* allocate(size_t bytes) {
    if (bytes <= kLargestSmall && !systemHeapChecked()) {
        int c = kClassOf.of[(bytes + 7) / 8];
        size_t size = kClassSizes[c];
        lock();
        void* block = nullptr;
        if (FreeBlock* f = freeLists[c]) {
            freeLists[c] = f->next;
            block = f;
        } else if ((carveNext[c] && size_t(carveEnd[c] - carveNext[c]) >= size) || newChunk(c)) {
            block = carveNext[c];
            carveNext[c] += size;
        }
        unlock();
        if (block) return block;
        // No chunk to be had: the C heap may still have room.
    }
    return std::malloc(bytes ? bytes : 1);
}

void release(void* p) {
    if (!p) return;
    if (!owned(p)) {
        std::free(p);
        return;
    }
    uint32_t c = reinterpret_cast<ChunkHeader*>(uintptr_t(p) & ~uintptr_t(kChunkBytes - 1))->sizeClass;
    FreeBlock* block = static_cast<FreeBlock*>(p);
    lock();
    block->next = freeLists[c];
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
