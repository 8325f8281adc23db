// Collections through their entry points: order, 1-based indexes, key rules
// and the references entries hold.
#include <vector>

#include "library/variant_entry_points.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

// Fixture giving each test four payload objects and one empty Collection. TearDown releases the
// collection before checking the payloads, so every reference an entry held must be dropped by
// then for each payload to be back at the single reference the fixture holds.
struct CollectionTest : LibraryTest {
    void SetUp() override {
        ClassRecord* cls = objtest::makeClass("CollectionPayload");
        for (auto*& o : items) o = rt::newObject(cls);
        collection = rt::newObject(rt::builtInClass("Collection"));
    }
    void TearDown() override {
        rt::unlockObject(collection);
        for (auto* o : items) {
            EXPECT_EQ(o->refCount, 1) << "a reference leaked or was lost";
            rt::unlockObject(o);
        }
    }
    void add(int item, const char* key) {
        rt::Str k(key);
        collectionAdd(collection, items[item], k.get());
    }
    // Lookup hands back a reference the caller must drop. It is dropped at once and the pointer is
    // kept only to compare identity, which keeps TearDown's count check exact.
    void* byKey(const char* key) {
        rt::Str k(key);
        void* found = collectionItem(collection, k.get());
        rt::unlockObject(static_cast<ObjectInstance*>(found));
        return found;
    }
    // Walks indexes 1 to count, the collection's 1-based range, releasing each returned reference
    // the way byKey does.
    std::vector<void*> order() {
        std::vector<void*> out;
        for (int i = 1; i <= collectionCount(collection); ++i) {
            void* o = collectionIdxItem(collection, i);
            rt::unlockObject(static_cast<ObjectInstance*>(o));
            out.push_back(o);
        }
        return out;
    }
    ObjectInstance* items[4]{};
    ObjectInstance* collection = nullptr;
};

TEST_F(CollectionTest, KeysIgnoreAsciiCaseAndTheFirstMatchWins) {
    EXPECT_EQ(collectionCount(collection), 0);
    // "k" and "K" are equal under ASCII case folding, yet both entries are kept, since the count
    // is still 3 after one of them is removed.
    add(0, "k");
    add(1, "K");
    add(2, "");
    add(3, "\xC4pfel");
    struct Case { const char* key; int item; };
    // An item of -1 means no match. "K" finds item 0 because the first match wins. "\xC4PFEL"
    // differs from the stored key only in ASCII letters, so it matches. "\xE4pfel" differs in a
    // byte above ASCII, so it does not. "kk" shows there is no prefix match.
    for (Case c : {Case{"k", 0}, Case{"K", 0}, Case{"", 2}, Case{"\xC4PFEL", 3}, Case{"\xE4pfel", -1}, Case{"kk", -1}}) {
        void* expected = c.item < 0 ? nullptr : items[c.item];
        EXPECT_EQ(byKey(c.key), expected) << c.key;
    }
    rt::Str upper("K");
    // Removing by "K" drops the first case-insensitive match, the entry added as "k". Item 1 then
    // comes first, and "k" now finds it.
    collectionKeyRemove(collection, upper.get());
    EXPECT_EQ(order(), (std::vector<void*>{items[1], items[2], items[3]}));
    EXPECT_EQ(byKey("k"), items[1]);
    rt::Str missing("none");
    // Removing a key that is not present neither raises nor changes the count.
    collectionKeyRemove(collection, missing.get());
    EXPECT_EQ(collectionCount(collection), 3);
}

TEST_F(CollectionTest, IndexesCountFromOne) {
    EXPECT_TRUE(raisesOutOfBounds([&] { collectionIdxItem(collection, 1); })) << "empty";
    add(0, "a");
    add(1, "b");
    // The same object added under two keys holds one reference per entry, taking items[0] from 1
    // to 3.
    add(0, "a again");
    EXPECT_EQ(items[0]->refCount, 3);
    struct Case { int index; bool raises; };
    // With three entries, only indexes 1 to 3 are valid. Adding 10 gives 9 to 14, all past the
    // end, so every removal in the loop raises.
    for (Case c : {Case{0, true}, Case{1, false}, Case{3, false}, Case{4, true}, Case{-1, true}}) {
        EXPECT_EQ(raisesOutOfBounds([&] { rt::unlockObject(static_cast<ObjectInstance*>(collectionIdxItem(collection, c.index))); }),
                  c.raises) << c.index;
        EXPECT_EQ(raisesOutOfBounds([&] { collectionIdxRemove(collection, c.index + 10); }), true) << c.index;
    }
    // Removing index 1 drops the first "a" entry, shifts the rest down and releases that entry's
    // reference (3 to 2).
    collectionIdxRemove(collection, 1);
    EXPECT_EQ(order(), (std::vector<void*>{items[1], items[0]}));
    EXPECT_EQ(items[0]->refCount, 2);
    // A nil collection raises NilObject instead of being dereferenced.
    EXPECT_TRUE(probe.raises(rt::BuiltinException::NilObject, [] { collectionCount(nullptr); }));
    // The rest is released by the collection's destructor (checked in TearDown).
}

}  // namespace
