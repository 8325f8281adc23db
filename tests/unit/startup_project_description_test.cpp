// Reading the project description: every class-descriptor field, the item
// kinds, and damaged descriptions refused before anything is used.
#include <gtest/gtest.h>

#include "loader/project_description.h"
#include "object/memory.h"
#include "startup_fixtures.h"

namespace {

using startup_test::FakeData;
using startup_test::PackedBytes;

// Every code address in the descriptors below is kCode plus an offset, so it lands inside the code
// bounds that read passes; the damaged cases use 0x5000, 0x999 and 0x10 to fall outside them.
constexpr uint32_t kCode = 0x1000;  // the fake code segment: [0x1000, 0x2000)

struct ProjectDescriptionTest : ::testing::Test {
    // Runs once for the whole suite, before any test reads a description.
    static void SetUpTestSuite() { rt::initGlobalLock(); }

    // Each test appends its descriptors, strings and items here; add returns the address of the
    // first word it appended, and successive adds are laid out back to back.
    FakeData data;

    // A defined class with hooks, two interfaces, two methods, two handlers,
    // one menu handler and a three-entry virtual table.
    uint32_t fullClass() {
        uint32_t name = data.addString("Window1");
        uint32_t m1 = data.addString("Run"), m2 = data.addString("Stop");
        uint32_t h1 = data.addString("Open"), h2 = data.addString("Close");
        uint32_t menu = data.addString("FileQuit");
        // Word layout: kind 0, size 112, name, superclass 1, hooks 1, constructor, destructor 0,
        // interface flag 0, two interface indices, two name/code method pairs, two name/code/hook
        // handler triples (hooks 7 and 0), one name/code menu pair, then virtual count 3 and its
        // entries, which begin at word 27.
        return data.add({0, 112, name, 1, 1, kCode + 0x10, 0, 0, 2, 1, 2, 2, m1, kCode + 0x20, m2, kCode + 0x24,
                         2, h1, kCode + 0x30, 7, h2, kCode + 0x34, 0, 1, menu, kCode + 0x40, 3, kCode + 0x50,
                         kCode + 0x54, kCode + 0x58});
    }
    uint32_t interfaceClass() {
        uint32_t name = data.addString("Runnable");
        uint32_t m1 = data.addString("Run");
        // With the hooks word 0 no constructor or destructor words follow, so word 5 is the
        // interface flag; its one method has a name word but no code word, and handlers, menus and
        // virtual table are all empty.
        return data.add({0, 24, name, 0xFFFFFFFF, 0, 1, 0, 1, m1, 0, 0, 0});
    }
    // A reference descriptor is two words: kind 1 and its name string.
    uint32_t referenceClass(const char* name) { return data.add({1, data.addString(name)}); }

    std::string read(uint32_t description, rt::ProjectDescription& out) {
        // The code bounds are [kCode, kCode + 0x1000); the returned failure text is empty on
        // success.
        return rt::readProjectDescription(data.at(description), data.bounds(kCode, kCode + 0x1000), out);
    }
};

TEST_F(ProjectDescriptionTest, EveryClassDescriptorField) {
    uint32_t c0 = fullClass(), c1 = interfaceClass(), c2 = referenceClass("Application");
    // The description is the class count, one pointer per class, then the item count, here 0.
    uint32_t description = data.add({3, c0, c1, c2, 0});
    rt::ProjectDescription p;
    ASSERT_EQ(read(description, p), "");
    ASSERT_EQ(p.classes.size(), 3u);

    const rt::ClassDescriptor& w = p.classes[0];
    EXPECT_EQ(w.kind, rt::DescriptorKind::Defined);
    EXPECT_EQ(w.name.view(), "Window1");
    EXPECT_EQ(w.instanceSize, 112);
    EXPECT_EQ(w.superclassIndex, 1);
    EXPECT_TRUE(w.hasHooks);
    EXPECT_EQ(w.constructor, kCode + 0x10);
    EXPECT_EQ(w.destructor, 0u);  // a class may have a constructor alone
    EXPECT_FALSE(w.isInterface);
    EXPECT_EQ(w.interfaces, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(w.methods.size(), 2u);
    EXPECT_EQ(w.methods[1].name.view(), "Stop");
    EXPECT_EQ(w.methods[1].code, kCode + 0x24);
    ASSERT_EQ(w.handlers.size(), 2u);
    EXPECT_EQ(w.handlers[0].name.view(), "Open");
    EXPECT_EQ(w.handlers[0].code, kCode + 0x30);
    EXPECT_EQ(w.handlers[0].hook, 7);
    ASSERT_EQ(w.menuHandlers.size(), 1u);
    EXPECT_EQ(w.menuHandlers[0].itemName.view(), "FileQuit");
    EXPECT_EQ(w.menuHandlers[0].code, kCode + 0x40);
    ASSERT_EQ(w.virtualCount, 3u);
    EXPECT_EQ(w.virtualTable[2], kCode + 0x58);
    // The virtual table is the descriptor's own words.
    EXPECT_EQ(reinterpret_cast<uint32_t>(w.virtualTable), c0 + 4 * 27);

    const rt::ClassDescriptor& i = p.classes[1];
    EXPECT_TRUE(i.isInterface);
    EXPECT_EQ(i.superclassIndex, -1);
    EXPECT_FALSE(i.hasHooks);
    ASSERT_EQ(i.methods.size(), 1u);  // names alone
    EXPECT_EQ(i.methods[0].name.view(), "Run");
    EXPECT_EQ(i.methods[0].code, 0u);

    EXPECT_EQ(p.classes[2].kind, rt::DescriptorKind::Reference);
    EXPECT_EQ(p.classes[2].name.view(), "Application");
}

TEST_F(ProjectDescriptionTest, ProjectItemsOfEveryKind) {
    uint32_t c0 = interfaceClass();
    // A zero word whose address the object item carries, so the item refers to it.
    uint32_t variable = data.add(0);
    PackedBytes settings;
    settings.boolean(false).number(0).number(0).integer(0).integer(0).boolean(false).string("T");
    // Kind 4, a value word, then the byte length; the packed bytes are appended right after, so
    // they start at settingsItem + 12.
    uint32_t settingsItem = data.add({4, 0xCAFE, static_cast<uint32_t>(settings.bytes.size())});
    data.addBytes(settings.bytes);
    uint32_t dbBytes = data.addBytes({'d', 'b', '.', 'k'});
    uint32_t items[] = {
        data.add({1, 77, 0xAAAA}),        // picture, data in place
        data.add({2, 3, 0x00030201}),     // menu bar, three bytes
        data.add({3, 5}),                 // movie
        settingsItem,
        data.add({5, 0, variable}),       // object of class 0
        data.add({6, 0xFFFFFFFF}),
        data.add({9, 128}),               // cursor resource
        data.add({10, 4, dbBytes, 1, 2}),
        0,                                // empty
        data.add({42, 1, 2, 3}),          // unknown kind
    };
    // One class, then ten items; the item pointers must be the very next words, so nothing else
    // may be added between this line and the loop.
    uint32_t description = data.add({1, c0, 10});
    for (uint32_t item : items) data.add(item);
    rt::ProjectDescription p;
    ASSERT_EQ(read(description, p), "");
    ASSERT_EQ(p.items.size(), 10u);
    // The position counts every slot, so the empty and the unknown items keep their places 8 and
    // 9.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.items[i].position, i);

    EXPECT_EQ(p.items[0].kind, 1u);
    EXPECT_EQ(p.items[0].value, 77u);
    // The picture's bytes begin at its third word, right after the kind and the value 77.
    EXPECT_EQ(reinterpret_cast<uint32_t>(p.items[0].bytes), items[0] + 8);
    EXPECT_EQ(p.items[1].length, 3u);
    // 0x00030201 is stored little-endian as 01 02 03 00, so the third byte is 3.
    EXPECT_EQ(p.items[1].bytes[2], 3);
    EXPECT_EQ(p.items[2].value, 5u);
    EXPECT_EQ(p.items[3].length, settings.bytes.size());
    EXPECT_EQ(reinterpret_cast<uint32_t>(p.items[3].bytes), settingsItem + 12);
    EXPECT_EQ(p.items[4].classIndex, 0);
    EXPECT_EQ(reinterpret_cast<uint32_t>(p.items[4].variable), variable);
    EXPECT_EQ(p.items[5].value, 0xFFFFFFFFu);
    EXPECT_EQ(p.items[6].value, 128u);
    // Kind 10 words: length 4, pointer to the bytes, then value 1 and valueB 2.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.items[7].bytes), p.items[7].length), "db.k");
    EXPECT_EQ(p.items[7].value, 1u);
    EXPECT_EQ(p.items[7].valueB, 2u);
    // A null item pointer reads as kind 0, and an unknown kind is kept as it is rather than
    // refused.
    EXPECT_EQ(p.items[8].kind, 0u);
    EXPECT_EQ(p.items[9].kind, 42u);
}

// Each case damages one thing of an otherwise sound description.
TEST_F(ProjectDescriptionTest, DamagedDescriptionsAreRefused) {
    struct Case {
        const char* what;
        const char* expected;  // part of the failure text
        // Gets a fresh data segment and the address of a sound class, and returns the description
        // to read.
        uint32_t (*build)(FakeData& d, uint32_t sound);
    } cases[] = {
        {"class count past the data", "class count",
         [](FakeData& d, uint32_t) { return d.add({1000000}); }},
        {"class pointer outside the data", "class descriptor 0",
         [](FakeData& d, uint32_t) { return d.add({1, 0x10, 0}); }},
        {"item count past the data", "item count",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 0x7FFFFFFF}); }},
        {"class name string outside the data", "class name string",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({1, 0x20}), 0}); }},
        {"string text outside the data", "text of its class name",
         [](FakeData& d, uint32_t) {
             // A string record whose text lies outside the data, reached through a reference
             // class's name.
             uint32_t s = d.add({1, 0x30, 5, 3});
             return d.add({1, d.add({1, s}), 0});
         }},
        {"method count past the data", "method count",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({0, 24, 0, 0xFFFFFFFF, 0, 0, 0, 0x40000000}), 0}); }},
        {"handler code outside the code", "event handler address",
         [](FakeData& d, uint32_t) {
             // Hooks 0, no interfaces or methods, one handler whose code 0x5000 lies past the code
             // segment.
             return d.add({1, d.add({0, 24, 0, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0x5000, 0, 0, 0}), 0});
         }},
        {"virtual table entry outside the code", "virtual method address",
         [](FakeData& d, uint32_t) {
             // A two-entry virtual table: kCode passes, 0x10 fails.
             return d.add({1, d.add({0, 24, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 2, kCode, 0x10}), 0});
         }},
        {"constructor outside the code", "constructor",
         [](FakeData& d, uint32_t) {
             // Hooks 1, so the next word is the constructor, 0x999, below kCode.
             return d.add({1, d.add({0, 24, 0, 0xFFFFFFFF, 1, 0x999, 0, 0, 0, 0, 0, 0, 0}), 0});
         }},
        {"superclass index out of the table", "superclass index",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({0, 24, 0, 1, 0, 0, 0, 0, 0, 0, 0}), 0}); }},
        {"interface index out of the table", "interface index",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({0, 24, 0, 0xFFFFFFFF, 0, 0, 1, 7, 0, 0, 0, 0}), 0}); }},
        {"instance size below the header", "instance size",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({0, 8, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0}), 0}); }},
        {"unknown descriptor kind", "kind",
         [](FakeData& d, uint32_t) { return d.add({1, d.add({2, 0}), 0}); }},
        {"item pointer outside the data", "project item 1",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 1, 0x40}); }},
        {"settings length past the data", "bytes run past",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 1, d.add({4, 0, 0x10000})}); }},
        {"object variable outside the data", "variable",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 1, d.add({5, 0, 0x50})}); }},
        {"object class index out of the table", "class index",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 1, d.add({5, 3, d.address()})}); }},
        {"database bytes outside the data", "bytes",
         [](FakeData& d, uint32_t sound) { return d.add({1, sound, 1, d.add({10, 4, 0x60, 0, 0})}); }},
        {"item cut off by the end of the data", "project item 1",
         [](FakeData& d, uint32_t sound) {
             uint32_t itemAt = d.address() + 16;  // right behind the four words of the description
             // This add must come right after itemAt is taken, so the item lands on the next word.
             uint32_t description = d.add({1, sound, 1, itemAt});
             d.add(10);  // a database item whose other four words are missing
             return description;
         }},
    };
    for (const Case& c : cases) {
        // A fresh segment per case keeps one case's damage away from the next.
        FakeData d;
        // An empty defined class with hooks 0 and no superclass, sound on its own, so each case's
        // failure comes from its own damage.
        uint32_t sound = d.add({0, 24, d.addString("Plain"), 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0});
        uint32_t description = c.build(d, sound);
        rt::ProjectDescription p;
        std::string failure = rt::readProjectDescription(d.at(description), d.bounds(kCode, kCode + 0x1000), p);
        // The case's name and the whole failure text are printed when the expected phrase is
        // missing.
        EXPECT_NE(failure.find(c.expected), std::string::npos) << c.what << ": \"" << failure << "\"";
    }
}

}  // namespace
