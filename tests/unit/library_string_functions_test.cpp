// The string functions through their entry points, in the process's own
// (single-byte) code page: parts, search, replacement, fields, case, trimming,
// comparison, and who owns the results.
#include <gtest/gtest.h>

#include <climits>

#include "library/character_tables.h"
#include "tests/unit/library_test_support.h"

extern "C" {
StringValue* StringLeft(StringValue* s, int n);
StringValue* StringRight(StringValue* s, int n);
StringValue* StringMid2(StringValue* s, int start);
StringValue* StringMid3(StringValue* s, int start, int count);
int StringLen(StringValue* s);
StringValue* StringLCase(StringValue* s);
StringValue* StringUCase(StringValue* s);
int StringInStr(int start, StringValue* s, StringValue* find);
int StringAsc(StringValue* s);
StringValue* StringChr(int code);
StringValue* StringReplace(StringValue* s, StringValue* find, StringValue* repl);
StringValue* StringReplaceAll(StringValue* s, StringValue* find, StringValue* repl);
StringValue* StringTitleCase(StringValue* s);
int StringCountFields(StringValue* s, StringValue* delim);
StringValue* StringNthField(StringValue* s, StringValue* delim, int n);
int StringStrCompare(StringValue* a, StringValue* b, int mode);
int StringDBCSLen(StringValue* s);
StringValue* StringDBCSLeft(StringValue* s, int n);
StringValue* StringDBCSRight(StringValue* s, int n);
StringValue* StringDBCSMid2(StringValue* s, int start);
StringValue* StringDBCSMid3(StringValue* s, int start, int count);
int StringDBCSInStr(int start, StringValue* s, StringValue* find);
int StringDBCSAsc(StringValue* s);
StringValue* StringDBCSChr(int code);
const char* StringGetCString(StringValue* s);
const unsigned char* StringGetPString(StringValue* s);
StringValue* runTrim(StringValue* s);
StringValue* runLTrim(StringValue* s);
StringValue* runRTrim(StringValue* s);
}

namespace {

using libtest::S;
using libtest::text;

TEST(LibraryStringParts, CountsAndStartsOutOfRangeGiveEmptyOrWhole) {
    // One function-pointer shape serves all four entry points; the captureless lambdas convert to
    // it and ignore the argument they do not need.
    struct Case { const char* what; StringValue* (*fn)(StringValue*, int, int); const char* s; int a, b; const char* expected; };
    auto left = [](StringValue* s, int n, int) { return StringLeft(s, n); };
    auto right = [](StringValue* s, int n, int) { return StringRight(s, n); };
    auto mid2 = [](StringValue* s, int start, int) { return StringMid2(s, start); };
    auto mid3 = [](StringValue* s, int start, int count) { return StringMid3(s, start, count); };
    // Counts at or below zero give "", counts past the end give the whole text, and INT_MAX causes
    // no overflow. A start below 1 acts as 1 without shortening the count: Mid3 of "abc" from -3
    // for 2 gives "ab".
    const Case cases[] = {
        {"Left 0", left, "abc", 0, 0, ""},          {"Left -1", left, "abc", -1, 0, ""},
        {"Left 2", left, "abc", 2, 0, "ab"},        {"Left 5", left, "abc", 5, 0, "abc"},
        {"Left max", left, "abc", INT_MAX, 0, "abc"}, {"Left min", left, "abc", INT_MIN, 0, ""},
        {"Left of empty", left, "", 3, 0, ""},
        {"Right 2", right, "abc", 2, 0, "bc"},      {"Right 0", right, "abc", 0, 0, ""},
        {"Right -7", right, "abc", -7, 0, ""},      {"Right 9", right, "abc", 9, 0, "abc"},
        {"Mid2 1", mid2, "abc", 1, 0, "abc"},       {"Mid2 3", mid2, "abc", 3, 0, "c"},
        {"Mid2 4", mid2, "abc", 4, 0, ""},          {"Mid2 max", mid2, "abc", INT_MAX, 0, ""},
        {"Mid2 0", mid2, "abc", 0, 0, "abc"},       {"Mid2 min", mid2, "abc", INT_MIN, 0, "abc"},
        {"Mid3 3,100", mid3, "abcdef", 3, 100, "cdef"}, {"Mid3 4,1", mid3, "abc", 4, 1, ""},
        {"Mid3 2,1", mid3, "abc", 2, 1, "b"},       {"Mid3 2,0", mid3, "abc", 2, 0, ""},
        {"Mid3 2,-5", mid3, "abc", 2, -5, ""},      {"Mid3 -3,2", mid3, "abc", -3, 2, "ab"},
        {"Mid3 2,max", mid3, "abc", 2, INT_MAX, "bc"}, {"Mid3 max,max", mid3, "abc", INT_MAX, INT_MAX, ""},
    };
    for (const auto& c : cases) {
        auto s = S(c.s);
        // text adopts each result, so every new value is released after the comparison.
        EXPECT_EQ(text(c.fn(s.get(), c.a, c.b)), c.expected) << c.what;
    }
}

TEST(LibraryStringParts, WholeResultsAreTheArgumentWithOneMoreReference) {
    auto s = S("abc");
    // Each call asks for all of "abc": a Left or Right wider than the text, a Mid from 1, a
    // Replace that finds nothing, a ReplaceAll with an empty find, field 1 with no delimiter
    // present, and a Trim with no blanks.
    StringValue* results[] = {StringLeft(s.get(), 5), StringRight(s.get(), 3), StringMid2(s.get(), 1),
                              StringMid3(s.get(), 1, 3), StringReplace(s.get(), S("x").get(), S("y").get()),
                              StringReplaceAll(s.get(), S("").get(), S("y").get()), StringNthField(s.get(), S(",").get(), 1),
                              runTrim(s.get())};
    // The count is the argument's own reference plus one per result: 1 + 8 = 9.
    EXPECT_EQ(s.get()->refCount, 1 + static_cast<int>(std::size(results)));
    for (StringValue* r : results) {
        EXPECT_EQ(r, s.get());
        rt::strUnlock(r);
    }
    StringValue* part = StringLeft(s.get(), 2);  // a new value, owned by us alone
    EXPECT_NE(part, s.get());
    EXPECT_EQ(part->refCount, 1);
    rt::strUnlock(part);
    EXPECT_EQ(s.get()->refCount, 1);
}

TEST(LibraryStringParts, LengthCodesAndViews) {
    EXPECT_EQ(StringLen(nullptr), 0);
    // Embedded zero bytes count, so "a\0b" has length 3.
    EXPECT_EQ(StringLen(S(std::string_view("a\0b", 3)).get()), 3);
    EXPECT_EQ(StringAsc(nullptr), 0);
    // The first byte is read as unsigned, so 0xE9 gives 233 rather than a negative number.
    EXPECT_EQ(StringAsc(S("\xE9t\xE9").get()), 0xE9);
    struct Case { int code; std::string expected; };
    // The cases agree with keeping only the low byte. 321 is 0x141, which gives 0x41 "A"; -1 gives
    // 0xFF; 0x8140 gives 0x40 "@".
    const Case chr[] = {{65, "A"}, {321, "A"}, {0, std::string(1, '\0')}, {-1, "\xFF"}, {0x8140, "@"}};
    for (const auto& c : chr) EXPECT_EQ(text(StringChr(c.code)), c.expected) << c.code;
    EXPECT_STREQ(StringGetCString(nullptr), "");
    // Null gives an empty C string and a zero length byte.
    EXPECT_EQ(StringGetPString(nullptr)[0], 0);
    auto s = S(std::string(300, 'x'));
    // The length byte of the counted form stops at 255 for 300 characters, while the C form still
    // holds all 300.
    EXPECT_EQ(StringGetPString(s.get())[0], 255);
    EXPECT_EQ(std::strlen(StringGetCString(s.get())), 300u);
}

TEST(LibraryStringSearch, InStrIsCaseInsensitiveAndHonoursStart) {
    struct Case { int start; const char* s; const char* find; int expected; };
    // Results count from 1, and 0 means not found. A start at or below 1 acts as 1, so -50 still
    // finds "o" at 5, and a start past the end gives 0. An empty find gives start - 1 in these
    // cases: a start of 1 gives 0 and a start of 3 gives 2. When "aa" of "aaab" fails to continue
    // to "aab", the search resumes one position on and finds it at 2.
    const Case cases[] = {
        {1, "Hello", "LL", 3}, {4, "Hello", "l", 4}, {9, "Hello", "l", 0}, {1, "Hello", "", 0},
        {3, "Hello", "", 2},   {1, "", "", 0},       {1, "", "a", 0},     {0, "Hello", "h", 1},
        {-50, "Hello", "o", 5}, {INT_MIN, "Hello", "", 0}, {INT_MAX, "Hello", "o", 0},
        {1, "abc", "abcd", 0}, {2, "abcabc", "ABC", 4}, {5, "abcabc", "abc", 0}, {1, "aaab", "aab", 2},
        {1, "caf\xC9", "\xE9", 4},  // the locale's case map covers accented letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringInStr(c.start, S(c.s).get(), S(c.find).get()), c.expected)
            << c.start << " '" << c.s << "' '" << c.find << "'";
    // Embedded zero bytes are text like any other.
    EXPECT_EQ(StringInStr(1, S(std::string_view("a\0b", 3)).get(), S("b").get()), 3);
}

TEST(LibraryStringSearch, ReplaceFirstAndReplaceAllNeverRescan) {
    struct Case { bool all; const char* s; const char* find; const char* repl; const char* expected; };
    // Matching ignores case, so "A" is replaced when looking for "a" and "X" when looking for "x".
    // Replaced text is never searched again: each "a" of "aaa" becomes "aa", giving six. In
    // "aaaa", "aa" is found twice left to right, so replacing it with "a" gives "aa". An empty
    // find returns the text unchanged.
    const Case cases[] = {
        {false, "Abc", "a", "x", "xbc"},     {false, "abcabc", "BC", "", "aabc"}, {false, "abc", "", "x", "abc"},
        {false, "", "a", "x", ""},           {false, "abc", "zz", "x", "abc"},    {true, "aaa", "a", "aa", "aaaaaa"},
        {true, "aXbxc", "x", "--", "a--b--c"}, {true, "abc", "", "x", "abc"},     {true, "abab", "ab", "", ""},
        {true, "aaaa", "aa", "a", "aa"},     {true, "abc", "abc", "xyz", "xyz"},  {true, "xabcx", "abc", "", "xx"},
    };
    for (const auto& c : cases) {
        auto s = S(c.s), f = S(c.find), r = S(c.repl);
        StringValue* out = c.all ? StringReplaceAll(s.get(), f.get(), r.get()) : StringReplace(s.get(), f.get(), r.get());
        EXPECT_EQ(text(out), c.expected) << (c.all ? "all " : "first ") << c.s << " / " << c.find;
    }
}

TEST(LibraryStringFields, CountAndNthFieldAgreeOnEmptyFields) {
    struct Count { const char* s; const char* delim; int expected; };
    // An empty text has no fields, and an empty delimiter makes the whole text one field.
    // Otherwise the count is the number of delimiters plus one, so "::" split on ":" has three
    // empty fields. Delimiters match regardless of case: "aXbxc" split on "x" gives 3.
    const Count counts[] = {{"", ",", 0}, {"abc", "", 1}, {"a,b", ",", 2}, {",a,", ",", 3}, {"a,,b", ",", 3},
                            {"aXbxc", "x", 3}, {"a::b::", "::", 3}, {"abc", ",", 1}, {"::", ":", 3}};
    for (const auto& c : counts)
        EXPECT_EQ(StringCountFields(S(c.s).get(), S(c.delim).get()), c.expected) << c.s << " / " << c.delim;

    struct Nth { const char* s; const char* delim; int n; const char* expected; };
    // Fields count from 1. Zero, negative and out-of-range numbers give "", and so does any field
    // under an empty delimiter, even though CountFields calls that text one field. Empty fields
    // are real: field 2 of "a,,b" is "" and field 3 is "b".
    const Nth nths[] = {{"a,,b", ",", 2, ""},  {"a,,b", ",", 3, "b"}, {"a,b", ",", 3, ""},  {"abc", ",", 1, "abc"},
                        {"a,b", ",", 0, ""},   {"a,b", ",", -1, ""},  {"a,b", "", 1, ""},   {"", ",", 1, ""},
                        {"aXbxc", "x", 2, "b"}, {"a::b::c", "::", 3, "c"}, {",a,", ",", 1, ""}, {",a,", ",", 3, ""},
                        {"a,b", ",", INT_MAX, ""}, {"one two", " ", 2, "two"}};
    for (const auto& c : nths)
        EXPECT_EQ(text(StringNthField(S(c.s).get(), S(c.delim).get(), c.n)), c.expected) << c.s << " #" << c.n;
}

TEST(LibraryStringCase, UpperLowerAndTitleCaseFollowTheLocale) {
    struct Case { StringValue* (*fn)(StringValue*); const char* s; const char* expected; };
    // Title case starts a word only after a blank, so "x-RAY" becomes "X-ray". In "2ND" the digit
    // opens the word, so the letters go lower. Accented letters follow the locale in both
    // directions.
    const Case cases[] = {
        {StringUCase, "abc xyz", "ABC XYZ"},       {StringUCase, "caf\xE9", "CAF\xC9"},
        {StringLCase, "ABC Xyz", "abc xyz"},       {StringLCase, "\xC9T\xC9", "\xE9t\xE9"},
        {StringUCase, "", ""},                      {StringTitleCase, "hELLO wORLD", "Hello World"},
        {StringTitleCase, "x-RAY 2ND", "X-ray 2nd"}, {StringTitleCase, "  two\tWORDS", "  Two\tWords"},
        {StringTitleCase, "\xE9T\xC9", "\xC9t\xE9"}, {StringTitleCase, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.fn(S(c.s).get())), c.expected) << c.s;
    // Case conversion copies: the argument keeps its text.
    auto s = S("mixed Case");
    rt::strUnlock(StringUCase(s.get()));
    EXPECT_EQ(s.view(), "mixed Case");
}

TEST(LibraryStringCompare, BinaryModeComparesBytesOtherModesTheLocale) {
    struct Case { const char* a; const char* b; int mode; int expected; };
    // Results are -1, 0 or 1. Mode 0 compares unsigned bytes, so "a" (0x61) is above "B" (0x42)
    // and 0xE9 is above "f". Modes 1 and 7 compare through the locale, where "a" comes before "B".
    // An empty text is less than "a" in mode 0 and less than "x" in mode 1.
    const Case cases[] = {{"a", "B", 0, 1},  {"", "", 0, 0},     {"", "a", 0, -1},  {"a", "", 0, 1},
                          {"ab", "abc", 0, -1}, {"abc", "abc", 0, 0}, {"\xE9", "f", 0, 1}, {"a", "B", 1, -1},
                          {"abc", "abc", 1, 0}, {"b", "A", 7, 1},  {"", "x", 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StringStrCompare(S(c.a).get(), S(c.b).get(), c.mode), c.expected) << c.a << " " << c.b << " " << c.mode;
}

TEST(LibraryStringTrim, BlanksGoFromTheChosenEnds) {
    struct Case { const char* s; const char* both; const char* left; const char* right; };
    // Spaces, tabs, carriage returns and line feeds all count as blanks.
    const Case cases[] = {{" a b ", "a b", "a b ", " a b"}, {" \t \t ", "", "", ""}, {"", "", "", ""},
                          {"x", "x", "x", "x"},             {"\r\nx\n", "x", "x\n", "\r\nx"}};
    for (const auto& c : cases) {
        auto s = S(c.s);
        EXPECT_EQ(text(runTrim(s.get())), c.both) << '"' << c.s << '"';
        EXPECT_EQ(text(runLTrim(s.get())), c.left) << '"' << c.s << '"';
        EXPECT_EQ(text(runRTrim(s.get())), c.right) << '"' << c.s << '"';
    }
}

TEST(LibraryStringDbcsForms, OutsideDoubleByteModeEqualTheirPlainTwins) {
    // The DBCS forms are expected to equal the plain ones only in a single-byte code page.
    if (rt::characterTables().doubleByte) GTEST_SKIP() << "the process runs a double-byte code page";
    auto s = S("Hello World");
    // The counts and starts cover below zero, zero, inside the text, its exact length 11, and past
    // it.
    for (int n : {-2, 0, 1, 5, 11, 40}) {
        EXPECT_EQ(text(StringDBCSLeft(s.get(), n)), text(StringLeft(s.get(), n))) << n;
        EXPECT_EQ(text(StringDBCSRight(s.get(), n)), text(StringRight(s.get(), n))) << n;
        EXPECT_EQ(text(StringDBCSMid2(s.get(), n)), text(StringMid2(s.get(), n))) << n;
        EXPECT_EQ(text(StringDBCSMid3(s.get(), n, 3)), text(StringMid3(s.get(), n, 3))) << n;
        EXPECT_EQ(StringDBCSInStr(n, s.get(), S("o").get()), StringInStr(n, s.get(), S("o").get())) << n;
    }
    EXPECT_EQ(StringDBCSLen(s.get()), 11);
    // Outside double-byte mode a lead byte is an ordinary character: Asc gives only the first
    // byte, and Chr keeps the low byte of 0x8140 just as the plain Chr does.
    EXPECT_EQ(StringDBCSAsc(S("\x82\xA0").get()), 0x82);
    EXPECT_EQ(text(StringDBCSChr(0x8140)), "@");
}

}  // namespace
