// The 256-bucket name dictionary: its hash, name-equality lookups, replacement
// and insertion order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/class_dictionary.h"
#include "object/memory.h"

namespace {

// The suite needs only the global lock. value(n) makes distinct non-null pointers, such as 0x101
// for n = 1, that are only compared and never dereferenced.
struct RegistryDictionaryTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), true);
        (void)ready;
    }
    static void* value(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x100 + n)); }
};

// The expected hashes follow h = (h << 2) ^ c for each byte c, with a..z upper-cased and bytes
// read as signed. For "ab": 0x41 << 2 is 0x104, and xor 0x42 gives 0x146, so the bucket is its low
// byte, 0x46.
TEST_F(RegistryDictionaryTest, HashFoldsLowerCaseLettersAndSignExtendsHighBytes) {
    struct Case { std::string key; uint32_t hash; };
    const Case cases[] = {
        {"", 0},
        {"A", 0x41},
        {"a", 0x41},
        {"ab", 0x42 ^ (0x41u << 2)},
        {"AB", 0x42 ^ (0x41u << 2)},
        {"Window", 0x000103AB},
        {"window", 0x000103AB},
        {"\x80", 0xFFFFFF80},          // high byte read as signed
        {"\x80" "A", 0x41 ^ 0xFFFFFE00},
        {"\xE9", 0xFFFFFFE9},          // only a..z are folded
        {"_1$", '$' ^ (('1' ^ ('_' << 2)) << 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::NameDictionary::hashOf(c.key), c.hash) << c.key;
        EXPECT_EQ(rt::NameDictionary::bucketOf(c.key), static_cast<int>(c.hash & 0xFF)) << c.key;
    }
}

TEST_F(RegistryDictionaryTest, LookupIgnoresLetterCaseAndMissesUnknownNames) {
    rt::NameDictionary d;
    d.insert("Window", value(1));
    d.insert("PushButton", value(2));
    struct Case { const char* key; void* expected; };
    const Case cases[] = {
        {"Window", value(1)}, {"window", value(1)}, {"WINDOW", value(1)}, {"pushbutton", value(2)},
        {"Windows", nullptr}, {"Windo", nullptr},  {"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(d.find(c.key), c.expected) << c.key;
}

// ALPHA matches Alpha, so the third insert updates that entry instead of adding one, and the size
// stays at 2.
TEST_F(RegistryDictionaryTest, InsertingAPresentKeyReplacesItsValueInPlace) {
    rt::NameDictionary d;
    d.insert("Alpha", value(1));
    d.insert("Beta", value(2));
    d.insert("ALPHA", value(3));
    EXPECT_EQ(d.size(), 2);
    EXPECT_EQ(d.find("alpha"), value(3));
    // The key keeps its first spelling and its place in the insertion order.
    ASSERT_NE(d.firstInOrder(), nullptr);
    EXPECT_EQ(rt::strView(d.firstInOrder()->key), "Alpha");
    EXPECT_EQ(d.lastInOrder()->value, value(2));
}

// A new entry is linked at the head of its bucket chain but appended to the insertion order. For
// keys sharing a bucket, the two lists therefore run in opposite orders.
TEST_F(RegistryDictionaryTest, NewKeysGoToTheFrontOfTheirBucketAndTheEndOfTheOrder) {
    rt::NameDictionary d;
    // "A" and "@A" share bucket 0x41 ("@" << 2 is 0x100).
    ASSERT_EQ(rt::NameDictionary::bucketOf("A"), rt::NameDictionary::bucketOf("@A"));
    d.insert("A", value(1));
    d.insert("Zed", value(2));
    d.insert("@A", value(3));
    EXPECT_EQ(d.find("A"), value(1));
    EXPECT_EQ(d.find("@a"), value(3));

    const rt::DictionaryEntry* head = d.bucketHead(0x41);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(rt::strView(head->key), "@A");
    ASSERT_NE(head->nextInBucket, nullptr);
    EXPECT_EQ(rt::strView(head->nextInBucket->key), "A");

    std::vector<std::string> order;
    for (const rt::DictionaryEntry* e = d.firstInOrder(); e; e = e->nextInOrder) order.emplace_back(rt::strView(e->key));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Zed", "@A"}));
    EXPECT_EQ(d.lastInOrder()->value, value(3));
}

}  // namespace
