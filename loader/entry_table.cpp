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

// For the characters of plain identifiers, clearing bit 5 folds letters to
// upper case and keeps every character distinct (digits 0x30-0x39 become
// 0x10-0x19, '_' stays 0x5F): names fold, hash and compare four bytes at a time.
constexpr uint32_t kFoldMask = 0xDFDFDFDFu;

struct IdentifierCharacters {
    bool allowed[256] = {};
    constexpr IdentifierCharacters() {
        for (int c = 0; c < 256; ++c)
            allowed[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
};
constexpr IdentifierCharacters kIdentifier;

inline uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The last 1 to 3 bytes of a name as one word, zeros after them.
inline uint32_t loadTail(const uint8_t* p, uint32_t n) {
    uint32_t w = 0;
    for (uint32_t i = 0; i < n; ++i) w |= static_cast<uint32_t>(p[i]) << (8 * i);
    return w;
}

// A name made only of ASCII letters, digits and underscores, folded: its
// length and hash. False (and the scan answers) for any other name.
struct FoldedKey {
    uint32_t length = 0, hash = 0;
    bool make(const char* name) {
        const auto* p = reinterpret_cast<const uint8_t*>(name);
        uint32_t n = 0;
        while (kIdentifier.allowed[p[n]]) ++n;  // the NUL is not allowed: the loop ends there at the latest
        if (n == 0 || p[n] != 0) return false;
        uint32_t h = 2166136261u ^ n, i = 0;
        for (; i + 4 <= n; i += 4) h = ((h ^ (loadWord(p + i) & kFoldMask)) * 16777619u) ^ (h >> 15);
        if (i < n) h = ((h ^ (loadTail(p + i, n - i) & kFoldMask)) * 16777619u) ^ (h >> 15);
        length = n;
        hash = h ^ (h >> 16);
        return true;
    }
};

// Equal as folded names of the same length n.
inline bool foldedEqual(const char* a, const char* b, uint32_t n) {
    const auto* p = reinterpret_cast<const uint8_t*>(a);
    const auto* q = reinterpret_cast<const uint8_t*>(b);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        if ((loadWord(p + i) ^ loadWord(q + i)) & kFoldMask) return false;
    return i == n || ((loadTail(p + i, n - i) ^ loadTail(q + i, n - i)) & kFoldMask) == 0;
}

// Open addressing over slot indices; built once, holds the first slot of each
// name with its folded key, so that a probe compares names only when their
// hashes and lengths agree.
constexpr uint32_t kIndexSize = 4096;  // a power of two, well above the 868 names
struct FoldedNameIndex {
    struct Entry {
        int16_t slot = -1;
        uint16_t length = 0;
        uint32_t hash = 0;
    };
    Entry entries[kIndexSize];
    FoldedNameIndex() {
        for (int i = 0; i < kEntrySlotCount; ++i) {
            const char* name = kEntryTable[i].name;
            FoldedKey key;
            if (!name || !key.make(name) || find(name, key) >= 0) continue;
            uint32_t at = key.hash & (kIndexSize - 1);
            while (entries[at].slot >= 0) at = (at + 1) & (kIndexSize - 1);
            entries[at] = {static_cast<int16_t>(i), static_cast<uint16_t>(key.length), key.hash};
        }
    }
    int find(const char* name, const FoldedKey& key) const {
        for (uint32_t at = key.hash & (kIndexSize - 1); entries[at].slot >= 0; at = (at + 1) & (kIndexSize - 1)) {
            const Entry& e = entries[at];
            if (e.hash == key.hash && e.length == key.length && foldedEqual(kEntryTable[e.slot].name, name, key.length))
                return e.slot;
        }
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
    FoldedKey key;
    if (!key.make(name)) return findEntrySlotByScan(name);
    static const FoldedNameIndex index;
    return index.find(name, key);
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
