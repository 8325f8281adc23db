/*
 * Checks the runtime's table of named entry points. Filled slots come first and empty ones follow.
 * Both findEntrySlot and findEntrySlotByScan return a zero-based slot or -1, ignore case and must
 * agree on every name, including names outside identifier characters. Each filled slot holds
 * either its built routine or a fallback of its own. entryPointForPlugin returns routine pointers
 * for names but does not fold hyphens.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "loader/entry_table.h"

extern "C" void RuntimeLockString();

namespace {

TEST(EntryTable, LayoutHasTheFilledSlotsThenEmptyOnes) {
    for (int i = 0; i < rt::kEntrySlotCount; ++i) {
        bool filled = i < rt::kFilledEntrySlots;
        EXPECT_EQ(rt::kEntryTable[i].name != nullptr, filled) << i;
        EXPECT_EQ(rt::kEntryTable[i].routine != nullptr, filled) << i;
        // Every slot, filled or empty, keeps both reserved words at zero.
        EXPECT_EQ(rt::kEntryTable[i].reserved[0] | rt::kEntryTable[i].reserved[1], 0u) << i;
    }
}

TEST(EntryTable, DuplicateNameSitsInBothSlotsAndTheFirstWins) {
    // Slots are numbered from 1 in the table's own description: 330 and 334.
    EXPECT_STREQ(rt::kEntryTable[329].name, "getSerialPortCount");
    EXPECT_STREQ(rt::kEntryTable[333].name, "getSerialPortCount");
    // Both lookups return 329, the lower of the two slots holding the name.
    EXPECT_EQ(rt::findEntrySlot("getSerialPortCount"), 329);
    EXPECT_EQ(rt::findEntrySlotByScan("GETSERIALPORTCOUNT"), 329);
}

TEST(EntryTable, SearchIgnoresCaseAndNeverMatchesAnEmptySlot) {
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        {"RuntimeInit", "RuntimeInit"}, {"runtimeinit", "RuntimeInit"}, {"RUNTIMELOCKSTRING", "RuntimeLockString"},
        {"", nullptr}, {"RuntimeInitX", nullptr},
    };
    for (const auto& c : cases) {
        int slot = rt::findEntrySlot(c.name);
        if (!c.expected) {
            EXPECT_EQ(slot, -1) << c.name;
        } else {
            ASSERT_GE(slot, 0) << c.name;
            EXPECT_STREQ(rt::kEntryTable[slot].name, c.expected);
        }
        // The fast search is compared with the scan for every case, including the misses that
        // answer -1.
        EXPECT_EQ(slot, rt::findEntrySlotByScan(c.name)) << c.name;
    }
}

TEST(EntryTable, NamesOutsideIdentifierCharactersTakeTheScan) {
    // lstrcmpiA's rules for such names are the locale's; the fast path must not guess.
    for (const char* name : {"Runtime-Init", "Runtime'Init", "R\xC9ntimeInit", "RuntimeInit "})
        EXPECT_EQ(rt::findEntrySlot(name), rt::findEntrySlotByScan(name)) << name;
}

TEST(EntryTable, FastSearchAgreesWithTheScanForEveryName) {
    for (int i = 0; i < rt::kFilledEntrySlots; ++i) {
        std::string lower = rt::kEntryTable[i].name;
        // Lowercased names make the fast search fold case for every entry in the table.
        for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        ASSERT_EQ(rt::findEntrySlot(lower.c_str()), rt::findEntrySlotByScan(lower.c_str())) << lower;
    }
}

TEST(EntryTable, BuiltEntriesAreBoundToTheirRoutinesAndTheRestToFallbacks) {
    int slot = rt::findEntrySlot("RuntimeLockString");
    EXPECT_EQ(rt::kEntryTable[slot].routine, reinterpret_cast<void*>(&RuntimeLockString));
    EXPECT_FALSE(rt::isFallbackRoutine(slot));
    std::set<void*> fallbacks;
    for (int i = 0; i < rt::kFilledEntrySlots; ++i)
        if (rt::isFallbackRoutine(i)) fallbacks.insert(rt::kEntryTable[i].routine);
    // Each fallback knows its own slot, so no two slots share one.
    int fallbackSlots = 0;
    for (int i = 0; i < rt::kFilledEntrySlots; ++i) fallbackSlots += rt::isFallbackRoutine(i);
    // If two slots shared one fallback, the set would hold fewer routines than the count of
    // fallback slots.
    EXPECT_EQ(static_cast<int>(fallbacks.size()), fallbackSlots);
}

TEST(EntryTable, PluginDictionaryUsesNameEquality) {
    EXPECT_EQ(rt::entryPointForPlugin("runtimelockstring"), reinterpret_cast<void*>(&RuntimeLockString));
    EXPECT_EQ(rt::entryPointForPlugin("NoSuchRoutine"), nullptr);
    EXPECT_EQ(rt::entryPointForPlugin("Runtime-LockString"), nullptr);  // no hyphen folding here
}

}  // namespace
