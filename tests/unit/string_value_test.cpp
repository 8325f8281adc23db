/*
 * Tests the reference-counted string records and the C entry points built on them. Str holds one
 * reference and releases it when it goes. The rt:: functions return records that carry their own
 * reference, which each test releases with strUnlock, and refCount checks show the balance. Nil
 * stands for the empty string: empty results are nil, and a result equal to a whole input is that
 * same record with one more reference.
 */
#include <gtest/gtest.h>

#include <string>

#include "object/memory.h"
#include "object/string_value.h"

extern "C" {
StringValue* RuntimeAddString(StringValue* a, StringValue* b);
int RuntimeStringCompare(StringValue* a, StringValue* b);
uint32_t StringToOSType(StringValue* s);
StringValue* stringGetter(void* object, int offset);
void stringSetter(void* object, int offset, StringValue* value);
}

namespace {

using rt::Str;

// The static flag stops initGlobalLock from running a second time if the suite set-up is entered
// again.
struct StringValueTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = false;
        if (!ready) rt::initGlobalLock();
        ready = true;
    }
};

// A 300-character record keeps its full length and a capacity two above it, but the leading Pascal
// length byte stops at 255. For nil, the Pascal view has a zero length byte and the C view is
// empty.
TEST_F(StringValueTest, LongStringsCapThePascalLengthByte) {
    std::string text(300, 'x');
    Str s(text);
    EXPECT_EQ(s.get()->length, 300);
    EXPECT_EQ(s.get()->capacity, 302);
    EXPECT_EQ(s.get()->buffer[0], 255);
    EXPECT_EQ(std::string(s.c_str()).size(), 300u);
    EXPECT_EQ(rt::strPascalView(nullptr)[0], 0);
    EXPECT_STREQ(rt::strCView(nullptr), "");
}

// Six cases return a itself, each with one added reference, so refCount reads 1 + 6 until every
// result is released.
TEST_F(StringValueTest, EmptyResultsAreNilAndWholeResultsShareTheRecord) {
    Str abc("abc");
    StringValue* a = abc.get();
    struct Case { const char* what; StringValue* result; StringValue* expected; };
    const Case cases[] = {
        {"concat with empty", rt::strConcat(a, nullptr), a},
        {"empty concat", rt::strConcat(nullptr, a), a},
        {"left beyond", rt::strLeft(a, 10), a},
        {"right exact", rt::strRight(a, 3), a},
        {"from 0", rt::strFrom(a, 0), a},
        {"part whole", rt::strPart(a, 0, 3), a},
        {"left 0", rt::strLeft(a, 0), nullptr},
        {"right negative", rt::strRight(a, -1), nullptr},
        {"from past end", rt::strFrom(a, 3), nullptr},
        {"part past end", rt::strPart(a, 3, 1), nullptr},
        {"part zero length", rt::strPart(a, 1, 0), nullptr},
        {"make empty", rt::strMake("x", 0), nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(a->refCount, 1 + 6);  // six results returned the record with a reference
    for (const auto& c : cases) rt::strUnlock(c.result);
    EXPECT_EQ(a->refCount, 1);
}

// strPart takes a zero-based start and a length clipped at the end. For example, start 9 with
// length 50 on 11 characters gives "ld". strDecimal is checked at INT32_MIN, which has no positive
// int32 counterpart.
TEST_F(StringValueTest, SubstringsCopyTheRightBytes) {
    Str s("hello world");
    struct Case { StringValue* result; const char* expected; };
    const Case cases[] = {
        {rt::strLeft(s.get(), 5), "hello"},   {rt::strRight(s.get(), 5), "world"},
        {rt::strFrom(s.get(), 6), "world"},   {rt::strPart(s.get(), 4, 3), "o w"},
        {rt::strPart(s.get(), 9, 50), "ld"},  {rt::strAppendByte(s.get(), '!'), "hello world!"},
        {rt::strDecimal(-2147483647 - 1), "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::strView(c.result), c.expected);
        rt::strUnlock(c.result);
    }
}

// With a nil operand, the other operand is returned with one added reference rather than copied,
// raising its count from 1 to 2.
TEST_F(StringValueTest, AddStringReturnsANewReference) {
    Str a("abc"), b("def");
    StringValue* r = RuntimeAddString(a.get(), b.get());
    EXPECT_EQ(rt::strView(r), "abcdef");
    EXPECT_EQ(r->refCount, 1);
    EXPECT_EQ(a.get()->refCount, 1);
    rt::strUnlock(r);
    StringValue* same = RuntimeAddString(a.get(), nullptr);
    EXPECT_EQ(same, a.get());
    EXPECT_EQ(a.get()->refCount, 2);
    rt::strUnlock(same);
}

TEST_F(StringValueTest, CompareIgnoresCase) {
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {{"abc", "ABC", 0}, {"a", "b", -1}, {"b", "a", 1}, {"", "", 0}, {"", "a", -1}};
    for (const auto& c : cases) {
        Str a(c.a), b(c.b);
        EXPECT_EQ(RuntimeStringCompare(a.get(), b.get()), c.expected) << c.a << " vs " << c.b;
    }
}

// The first byte lands in the lowest eight bits. Shorter text leaves the upper bytes zero, bytes
// past the fourth are ignored, and empty text gives a fixed value.
TEST_F(StringValueTest, OSTypeTakesTheFirstFourBytesInMemoryOrder) {
    struct Case { const char* text; uint32_t expected; };
    const Case cases[] = {{"TEXT", 'T' | 'E' << 8 | 'X' << 16 | 'T' << 24}, {"ab", 'a' | 'b' << 8},
                          {"", 0x3F3F3F3F}, {"APPLx", 'A' | 'P' << 8 | 'P' << 16 | 'L' << 24}};
    for (const auto& c : cases) {
        Str s(c.text);
        EXPECT_EQ(StringToOSType(s.get()), c.expected) << c.text;
    }
}

// strWritableByte takes the slot by address. After strLock, the record has two holders, so a
// private copy is put in the slot before the byte is handed out. A record with no other holder is
// written in place.
TEST_F(StringValueTest, WritingIntoASharedStringLeavesOtherHoldersAlone) {
    Str original("shared");
    StringValue* slot = original.get();
    rt::strLock(slot);
    *rt::strWritableByte(&slot, 0) = 'S';
    EXPECT_EQ(original.view(), "shared");
    EXPECT_EQ(rt::strView(slot), "Shared");
    // A private record is changed in place.
    StringValue* before = slot;
    *rt::strWritableByte(&slot, 1) = 'H';
    EXPECT_EQ(slot, before);
    EXPECT_EQ(rt::strView(slot), "SHared");
    rt::strUnlock(slot);
}

// nameCompare settles on the first differing character, ignoring case, before length. So "b" sorts
// after "Abc", and a longer name with an equal prefix sorts after the shorter one.
TEST_F(StringValueTest, NameEqualityUsesTheMacRomanUpperCaseTable) {
    EXPECT_TRUE(rt::nameEqual("Open", "OPEN"));
    EXPECT_TRUE(rt::nameEqual("\x8A", "\x80"));
    EXPECT_TRUE(rt::nameEqual("\xF5", "I"));
    EXPECT_FALSE(rt::nameEqual("Open", "Opens"));
    EXPECT_TRUE(rt::nameEqual("\x87", "\xE7"));
    EXPECT_FALSE(rt::nameEqual("\x80", "A"));  // accented capitals are not plain letters
    EXPECT_EQ(rt::nameCompare("abc", "ABD"), -1);
    EXPECT_EQ(rt::nameCompare("abcd", "ABC"), 1);
    EXPECT_EQ(rt::nameCompare("b", "Abc"), 1);
}

// Offset 16 is the field after the 16-byte header. The setter takes a reference to a new value and
// drops the old one, but does nothing for the same value. The getter returns its own reference,
// and setting nil releases the field's hold.
TEST_F(StringValueTest, FieldAccessorsKeepReferencesBalanced) {
    struct { char header[16]; StringValue* field; } object = {{}, nullptr};
    Str value("title");
    stringSetter(&object, 16, value.get());
    EXPECT_EQ(value.get()->refCount, 2);
    stringSetter(&object, 16, value.get());  // same value: no change
    EXPECT_EQ(value.get()->refCount, 2);
    StringValue* got = stringGetter(&object, 16);
    EXPECT_EQ(got, value.get());
    EXPECT_EQ(value.get()->refCount, 3);
    rt::strUnlock(got);
    stringSetter(&object, 16, nullptr);
    EXPECT_EQ(value.get()->refCount, 1);
}

}  // namespace
