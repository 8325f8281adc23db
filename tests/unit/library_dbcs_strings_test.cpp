// The character-counting string functions in a process whose ANSI code page is
// Shift-JIS (932): run by the "unit_tests_japanese_locale" test, skipped in a
// single-byte process. 0x82A0 and 0x82A2 are hiragana, 0x8341 a katakana whose
// trail byte is "A", 0x8140 the ideographic space.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>

#include "tests/unit/library_test_support.h"

extern "C" {
StringValue* StringDBCSLeft(StringValue* s, int n);
StringValue* StringDBCSRight(StringValue* s, int n);
StringValue* StringDBCSMid2(StringValue* s, int start);
StringValue* StringDBCSMid3(StringValue* s, int start, int count);
int StringDBCSLen(StringValue* s);
int StringDBCSInStr(int start, StringValue* s, StringValue* find);
int StringInStr(int start, StringValue* s, StringValue* find);
int StringDBCSAsc(StringValue* s);
StringValue* StringDBCSChr(int code);
StringValue* StringTitleCase(StringValue* s);
StringValue* StringReplaceAll(StringValue* s, StringValue* find, StringValue* repl);
int StringCountFields(StringValue* s, StringValue* delim);
StringValue* runTrim(StringValue* s);
StringValue* runLTrim(StringValue* s);
StringValue* runRTrim(StringValue* s);
}

namespace {

using libtest::S;
using libtest::text;

// Skips every test unless the process's ANSI code page is 932, because which bytes are lead bytes
// depends on that code page.
struct LibraryDoubleByte : ::testing::Test {
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "needs ANSI code page 932 (LC_ALL=ja_JP.UTF-8 under Wine)";
    }
};

// Character positions 1 and 2 are the two pairs (bytes 1 to 4), and positions 3 to 5 are a, b and
// c.
const char kText[] = "\x82\xA0\x82\xA2" "abc";  // two characters of two bytes, then three of one

TEST_F(LibraryDoubleByte, PartsCountCharacters) {
    // All four functions go through one three-argument signature, and each wrapper ignores the
    // argument it does not use.
    struct Case { const char* what; StringValue* (*fn)(StringValue*, int, int); int a, b; std::string expected; };
    auto left = [](StringValue* s, int n, int) { return StringDBCSLeft(s, n); };
    auto right = [](StringValue* s, int n, int) { return StringDBCSRight(s, n); };
    auto mid2 = [](StringValue* s, int start, int) { return StringDBCSMid2(s, start); };
    auto mid3 = [](StringValue* s, int start, int count) { return StringDBCSMid3(s, start, count); };
    // Counts are in characters: "Left 3" returns five bytes. "Right 4" starts at the second pair.
    // Lengths past the end, including INT_MAX, clamp to the whole text. A negative Right count
    // gives "". A Mid start of 0 acts like 1. "Mid3 -4,2" still yields the first two characters.
    // "Mid3 4,9" starts at 'b'.
    const Case cases[] = {
        {"Left 1", left, 1, 0, "\x82\xA0"},         {"Left 2", left, 2, 0, "\x82\xA0\x82\xA2"},
        {"Left 3", left, 3, 0, "\x82\xA0\x82\xA2" "a"}, {"Left 0", left, 0, 0, ""},
        {"Left 99", left, 99, 0, kText},            {"Left max", left, INT_MAX, 0, kText},
        {"Right 3", right, 3, 0, "abc"},            {"Right 4", right, 4, 0, "\x82\xA2" "abc"},
        {"Right 5", right, 5, 0, kText},            {"Right -1", right, -1, 0, ""},
        {"Mid2 2", mid2, 2, 0, "\x82\xA2" "abc"},   {"Mid2 3", mid2, 3, 0, "abc"},
        {"Mid2 6", mid2, 6, 0, ""},                 {"Mid2 0", mid2, 0, 0, kText},
        {"Mid3 2,2", mid3, 2, 2, "\x82\xA2" "a"},   {"Mid3 1,1", mid3, 1, 1, "\x82\xA0"},
        {"Mid3 4,9", mid3, 4, 9, "bc"},             {"Mid3 2,0", mid3, 2, 0, ""},
        {"Mid3 max", mid3, INT_MAX, INT_MAX, ""},   {"Mid3 -4,2", mid3, -4, 2, "\x82\xA0\x82\xA2"},
    };
    auto s = S(kText);
    // Results are compared as hex, so a split pair shows up as a byte difference.
    for (const auto& c : cases) EXPECT_EQ(libtest::toHex(text(c.fn(s.get(), c.a, c.b))), libtest::toHex(c.expected)) << c.what;
    EXPECT_EQ(StringDBCSLen(s.get()), 5);
    // "ab\x82" counts as three characters.
    EXPECT_EQ(StringDBCSLen(S("ab\x82").get()), 3);  // a lead byte at the end is a character of its own
}

TEST_F(LibraryDoubleByte, CodesAreWholeCharacters) {
    // A pair's code puts its lead byte high, giving 0x82A0. A lone lead byte returns its own
    // value, and only the first character counts.
    EXPECT_EQ(StringDBCSAsc(S(kText).get()), 0x82A0);
    EXPECT_EQ(StringDBCSAsc(S("\x82").get()), 0x82);  // too short for a pair
    EXPECT_EQ(StringDBCSAsc(S("a\x82\xA0").get()), 'a');
    // Codes above 255 become two bytes with the lead byte first, and codes below 256 become one
    // byte.
    EXPECT_EQ(libtest::toHex(text(StringDBCSChr(0x8140))), "8140");
    EXPECT_EQ(text(StringDBCSChr(65)), "A");
}

TEST_F(LibraryDoubleByte, SearchNeverMatchesOnATrailByte) {
    struct Case { int (*fn)(int, StringValue*, StringValue*); int start; const char* s; const char* find; int expected; };
    // Matching ignores case: "A" finds 'a'. Byte-based StringInStr still skips the trail 0x41 and
    // reports byte position 3, where the DBCS version reports character 2. Searching for the
    // second pair from character 3 finds nothing. A start past the end gives 0.
    const Case cases[] = {
        {StringInStr, 1, "\x83\x41", "A", 0},           {StringInStr, 1, "\x83\x41" "a", "A", 3},
        {StringDBCSInStr, 1, "\x83\x41" "a", "A", 2},   {StringDBCSInStr, 1, kText, "B", 4},
        {StringDBCSInStr, 2, kText, "\x82\xA2", 2},     {StringDBCSInStr, 3, kText, "\x82\xA2", 0},
        {StringInStr, 1, kText, "\x82\xA2", 3},         {StringDBCSInStr, 3, kText, "", 2},
        {StringDBCSInStr, 9, kText, "a", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.start, S(c.s).get(), S(c.find).get()), c.expected) << c.start << " " << libtest::toHex(c.s);
    // A trail byte is never a delimiter, so splitting on "A" leaves one field.
    EXPECT_EQ(StringCountFields(S("\x83\x41," "\x83\x41").get(), S("A").get()), 1);
    // Only the standalone 'a' is replaced, giving bytes 83 41 78.
    EXPECT_EQ(libtest::toHex(text(StringReplaceAll(S("\x83\x41" "a").get(), S("a").get(), S("x").get()))), "834178");
}

// 0x8140 trims like a space at either end, and RTrim also drops a stray lead byte at the end. A
// pair is never split.
TEST_F(LibraryDoubleByte, TrimKnowsTheIdeographicSpaceAndStrayLeadBytes) {
    struct Case { StringValue* (*fn)(StringValue*); const char* s; const char* expected; };
    const Case cases[] = {
        {runTrim, " \x81\x40" "a\x82\xA0\x81\x40 ", "a\x82\xA0"}, {runLTrim, "\x81\x40 a ", "a "},
        {runRTrim, "a \x81\x40", "a"},                             {runRTrim, "a\x82\xA0 \x82", "a\x82\xA0"},
        {runTrim, "\x81\x40\x81\x40", ""},                          {runRTrim, "\x83\x41", "\x83\x41"},
    };
    for (const auto& c : cases) EXPECT_EQ(libtest::toHex(text(c.fn(S(c.s).get()))), libtest::toHex(c.expected)) << libtest::toHex(c.s);
}

// After the pair, "wORLD" becomes "world": the pair starts the word, so 'w' is not capitalised.
TEST_F(LibraryDoubleByte, TitleCaseStepsOverWholeCharacters) {
    // 0x8261 is a full-width letter whose trail byte would read as "a".
    EXPECT_EQ(text(StringTitleCase(S("hELLO \x82\xA0wORLD").get())), "Hello \x82\xA0world");
    // Stepping byte by byte would read the trail 0x61 as a word-starting 'a'. The unchanged output
    // shows the pair is skipped whole.
    EXPECT_EQ(libtest::toHex(text(StringTitleCase(S("\x83\x61" "bc").get()))), libtest::toHex("\x83\x61" "bc"));
    // A lone lead byte at the end is kept unchanged.
    EXPECT_EQ(libtest::toHex(text(StringTitleCase(S("ab \x82").get()))), libtest::toHex("Ab \x82"));
}

}  // namespace
