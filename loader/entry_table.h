// The runtime entry-point table: the runtime's whole binary interface towards
// application images and plug-ins. 1054 slots of 16 bytes; the first
// kFilledEntrySlots hold a name and a routine, the rest are empty and skipped by
// every search. The slots themselves are generated from entry_points.txt (the
// generated table checks that it fills exactly kFilledEntrySlots).
#pragma once

#include <cstdint>

namespace rt {

struct EntrySlot {
    const char* name;  // null in an empty slot
    void* routine;
    uint32_t reserved[2];
};
static_assert(sizeof(EntrySlot) == 16);

constexpr int kEntrySlotCount = 1054;
constexpr int kFilledEntrySlots = 869;
extern const EntrySlot kEntryTable[kEntrySlotCount];
extern const bool kEntrySlotIsFallback[kEntrySlotCount];
// Each slot's signature as far as the build knows it: the result's kind, then
// one letter per parameter: v void (result only), i int, u unsigned, d double
// (two stack words), s string value, c C string, o object or other untyped
// pointer, p typed pointer. Null in an empty slot.
extern const char* const kEntrySignatures[kEntrySlotCount];

// The loader's search: case-insensitive as lstrcmpiA compares, first slot wins.
// Returns the slot index or -1.
int findEntrySlot(const char* name);
// The linear lstrcmpiA scan itself; findEntrySlot answers the same, faster.
int findEntrySlotByScan(const char* name);
// The plug-in search: name equality, built on first use. Returns 0 when unknown.
void* entryPointForPlugin(const char* name);

// True when the slot is bound to the fallback rather than to a real routine.
bool isFallbackRoutine(int slot);

// Called by the generated fallback of an entry whose routine is not built:
// shows "The entry point NAME is not available in this runtime." and ends the
// process as an uncaught exception does.
[[noreturn]] void entryPointUnavailable(int slot);

}  // namespace rt
