// What both allocators do when a free or a free-list link shows that memory
// was misused: a block freed twice, a pointer into the middle of a block, a
// pointer no allocation returned, a free block written after it was freed.
// Going on would hand the same memory to two owners, so the process ends at
// once with a message naming the fault and the address, and exit code
// kHeapFaultExitCode.
#pragma once

#include <cstdint>

namespace rt {

constexpr unsigned kHeapFaultExitCode = 3;

// Faults, as the message names them.
constexpr const char* kFreedTwice = "a block freed twice";
constexpr const char* kInteriorPointer = "a pointer into the middle of a block being freed";
constexpr const char* kForeignPointer = "a pointer that no allocation returned being freed";
constexpr const char* kDamagedLink = "a damaged free-list link (a block written after it was freed)";

// Writes "The memory allocator found WHAT (0xADDRESS). The application must
// quit now." to the standard error (or, when the process has none, shows it
// in a message box) without allocating, then ends the process. Callable with
// an allocator's lock held: the lock is never released.
[[noreturn]] void heapFault(const char* what, const void* address);

// A secret from the system's random generator (never 0), for encoding free-list
// links: link ^ secret ^ the link's own address.
uintptr_t drawHeapSecret();

}  // namespace rt
