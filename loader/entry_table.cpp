// Searches of the entry-point table.
//
// The loader's contract is a slot-order scan with lstrcmpiA. Binding a large image
// that way costs names x slots comparisons, so names made only of ASCII letters,
// digits and underscores (every name in the table) are answered from a hash of
// ASCII-folded names that keeps the first slot of each name; for those characters
// lstrcmpiA and ASCII folding agree. Any other name (lstrcmpiA's word sort ignores
// hyphens and apostrophes, and non-ASCII letters fold by locale) takes the scan.
#include "loader/entry_table.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <cstdint>

#include "runtime/exit_cleanup.h"
#include "runtime/message_box.h"
#include "object/class_dictionary.h"
#include "object/string_value.h"

namespace rt {
namespace {

bool isPlainIdentifier(const char* name) {
    if (!*name) return false;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

uint32_t foldedHash(const char* name) {
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(asciiUpper(*p))) * 16777619u;
    return h;
}

bool foldedEqual(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (asciiUpper(*a) != asciiUpper(*b)) return false;
    return *a == *b;
}

// Open addressing over slot indices; built once, holds the first slot of each name.
constexpr uint32_t kIndexSize = 4096;  // a power of two, well above the 868 names
struct FoldedNameIndex {
    int16_t slots[kIndexSize];
    FoldedNameIndex() {
        for (auto& s : slots) s = -1;
        for (int i = 0; i < kEntrySlotCount; ++i) {
            const char* name = kEntryTable[i].name;
            if (!name) continue;
            uint32_t at = foldedHash(name) & (kIndexSize - 1);
            bool duplicate = false;
            while (slots[at] >= 0) {
                if (foldedEqual(kEntryTable[slots[at]].name, name)) duplicate = true;
                at = (at + 1) & (kIndexSize - 1);
            }
            if (!duplicate) slots[at] = static_cast<int16_t>(i);
        }
    }
    int find(const char* name) const {
        for (uint32_t at = foldedHash(name) & (kIndexSize - 1); slots[at] >= 0; at = (at + 1) & (kIndexSize - 1))
            if (foldedEqual(kEntryTable[slots[at]].name, name)) return slots[at];
        return -1;
    }
};

}  // namespace

int findEntrySlotByScan(const char* name) {
    for (int i = 0; i < kEntrySlotCount; ++i)
        if (kEntryTable[i].name && lstrcmpiA(kEntryTable[i].name, name) == 0) return i;
    return -1;
}

int findEntrySlot(const char* name) {
    if (!isPlainIdentifier(name)) return findEntrySlotByScan(name);
    static const FoldedNameIndex index;
    return index.find(name);
}

void* entryPointForPlugin(const char* name) {
    // Built on first use and kept for the process: plug-ins may resolve late.
    static const NameDictionary* dictionary = [] {
        auto* d = new NameDictionary;
        for (int i = 0; i < kEntrySlotCount; ++i)
            if (kEntryTable[i].name && !d->find(kEntryTable[i].name)) d->insert(kEntryTable[i].name, kEntryTable[i].routine);
        return d;
    }();
    return name ? dictionary->find(std::string_view(name)) : nullptr;
}

bool isFallbackRoutine(int slot) {
    return slot >= 0 && slot < kEntrySlotCount && kEntryTable[slot].name && kEntrySlotIsFallback[slot];
}

void entryPointUnavailable(int slot) {
    std::string text = "The entry point ";
    text += (slot >= 0 && slot < kEntrySlotCount && kEntryTable[slot].name) ? kEntryTable[slot].name : "?";
    text += " is not available in this runtime.";
    showRuntimeMessage(text.c_str());
    runExitCleanup();
    ExitProcess(0);
}

}  // namespace rt
