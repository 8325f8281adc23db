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
#include <unordered_map>

#include "loader/exit_cleanup.h"
#include "loader/message_box.h"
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

std::string asciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

const std::unordered_map<std::string, int>& foldedNameIndex() {
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        m.reserve(kFilledEntrySlots * 2);
        for (int i = 0; i < kEntrySlotCount; ++i)
            if (kEntryTable[i].name) m.emplace(asciiUpper(kEntryTable[i].name), i);  // emplace keeps the first
        return m;
    }();
    return index;
}

struct NameEqualityHash {
    size_t operator()(std::string_view s) const {
        size_t h = 2166136261u;
        for (unsigned char c : s) h = (h ^ kNameUpperTable[c]) * 16777619u;
        return h;
    }
};
struct NameEqualityEq {
    bool operator()(std::string_view a, std::string_view b) const { return nameEqual(a, b); }
};

}  // namespace

int findEntrySlotByScan(const char* name) {
    for (int i = 0; i < kEntrySlotCount; ++i)
        if (kEntryTable[i].name && lstrcmpiA(kEntryTable[i].name, name) == 0) return i;
    return -1;
}

int findEntrySlot(const char* name) {
    if (!isPlainIdentifier(name)) return findEntrySlotByScan(name);
    const auto& index = foldedNameIndex();
    auto it = index.find(asciiUpper(name));
    return it == index.end() ? -1 : it->second;
}

void* entryPointForPlugin(const char* name) {
    static const auto* dictionary = [] {
        auto* d = new std::unordered_map<std::string_view, void*, NameEqualityHash, NameEqualityEq>();
        for (int i = 0; i < kEntrySlotCount; ++i)
            if (kEntryTable[i].name) d->emplace(kEntryTable[i].name, kEntryTable[i].routine);
        return d;
    }();
    auto it = dictionary->find(std::string_view(name));
    return it == dictionary->end() ? nullptr : it->second;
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
