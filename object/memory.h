// Memory manager: the small-block allocator, checked blocks and the global lock.
//
// Requests of 252 bytes or less are served from 63 size classes (4-byte units)
// carved out of 8192-byte chunks that are never given back; larger requests go
// to the process heap. Blocks carry no header: the caller passes the allocation
// size again when freeing. One critical section guards everything, so
// application threads may allocate beside the main thread.
//
// A free of a small block that was freed already, of a pointer into the middle
// of a block or of memory no chunk holds, and a damaged free-list link, end the
// process through heapFault (object/heap_fault.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

constexpr int kChunkSize = 8192;
constexpr int kSizeClasses = 63;          // classes 1..63, 4 bytes each
constexpr int kLargestSmallBlock = kSizeClasses * 4;  // 252
constexpr uint32_t kCheckedTag = 0xDEADBEEF;
constexpr uint32_t kCheckedFreedTag = 0xDEADDEAD;

// Must run before any allocation; the main function calls it before the loader.
void initGlobalLock();
void enterGlobalLock();
void leaveGlobalLock();

// Null for size <= 0. Never returns null otherwise: exhaustion ends the process.
void* memAllocate(int size);
void memFree(void* block, int size);
// Two blocks under one turn of the lock, in the order given (as two calls of
// memAllocate / memFree would, only cheaper).
void memAllocateTwo(int firstSize, void** first, int secondSize, void** second);
void memFreeTwo(void* first, int firstSize, void* second, int secondSize);
// A heap block of size bytes, all zero.
void* memAllocateZeroed(int size);

// Checked blocks keep their size and a guard tag in an 8-byte prefix.
void* memAllocateChecked(int size);
void memFreeChecked(void* block);

// Sum of the requested sizes of small blocks handed out and not yet returned.
int64_t memBytesInUse();

// Shows the out-of-memory message without allocating and ends the process.
[[noreturn]] void memOutOfMemory();

// Blocks that sit on a free list more than once: a block freed twice would
// later be handed to two owners. 0 for a sound allocator. Walks every list
// under the lock (for tests and diagnostics, not for hot paths).
int memFreeListRepeats();

// Allocator used by tests to observe chunk behaviour.
int memCurrentChunkBytesLeft();

}  // namespace rt
