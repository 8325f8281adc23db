// Number text: the digits against the build machine's printf, Str and the
// printf-shaped Format patterns against the same, Val against its sscanf, and
// the Format pattern rules on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/number_text.h"
#include "tests/unit/library_test_support.h"

extern "C" {
// StringStr and runCStr are two entry points for Str; the fixture loop requires them to give the
// same text for every Str row.
StringValue* StringStr(double value);
StringValue* runCStr(double value);
double StringVal(StringValue* s);
// runCDbl is a second entry point for Val; the fixture loop requires it to return exactly what
// StringVal returns for every row.
double runCDbl(StringValue* s);
StringValue* StringFormat(double value, StringValue* pattern);
}

namespace {

using libtest::S;
using libtest::text;

// Wraps the pattern in an owned string value that lives to the end of the full expression, and
// adopts the result, so its one reference is released once the text is copied out.
std::string format(double x, const char* pattern) { return text(StringFormat(x, S(pattern).get())); }

// Each fixture row holds the bit pattern of a double in hex, a kind and the expected text; the
// kind decides which code produces the text that is compared.
TEST(LibraryNumberText, DigitsStrAndFormatMatchTheHostPrintf) {
    auto rows = libtest::readFixture("number_text.tsv");
    // readFixture gives an empty list when neither path opens, so this guard stops the test from
    // passing on zero rows.
    ASSERT_GT(rows.size(), 100u) << "fixture number_text.tsv not found";
    for (const auto& row : rows) {
        double x = libtest::doubleFromBits(row[0]);
        const std::string& kind = row[1];
        const std::string& expected = row[2];
        std::string got;
        if (kind == "Str") {
            got = text(StringStr(x));
            EXPECT_EQ(text(runCStr(x)), got);
        } else if (kind.rfind("Format ", 0) == 0) {
            got = format(x, kind.substr(7).c_str());
        } else if (kind[kind.size() - 1] == 'e') {
            continue;  // printf's %e: only a reference for the Format rows
        } else {
            // The precision is read from the third character on, and stoi stops at the trailing
            // letter. A kind like "%.3f" gives "3f", so precision 3; the final 'f' selects Fixed,
            // and any other letter selects General.
            int precision = std::stoi(kind.substr(2));
            rt::NumberMode mode = kind.back() == 'f' ? rt::NumberMode::Fixed : rt::NumberMode::General;
            got = rt::numberWithPrecision(x, mode, precision);
            // EXPECT_EQ cannot tell 0 from -0, so signbit picks out a negative zero. The row
            // passes only when the expected text is the library's text with a leading minus.
            if (x == 0 && std::signbit(x) && expected[0] == '-') {
                EXPECT_EQ("-" + got, expected);  // printf keeps the sign of a negative zero; we drop it
                continue;
            }
        }
        // The raw bits in row[0] are printed because streaming x alone can hide the exact value
        // under test.
        EXPECT_EQ(got, expected) << row[0] << " (" << x << ") " << kind;
    }
}

// The cases mark where Str switches form. 1000001 and 0.00001 stay fixed, while 12345678 and
// 0.000001 take an exponent. 1/3 shows seven significant digits, and negative zero loses its sign.
TEST(LibraryNumberText, StrChoosesFixedOrGeneralByMagnitude) {
    struct Case { double x; const char* expected; };
    const Case cases[] = {{1.5, "1.5"}, {100, "100"}, {0, "0"}, {-0.0, "0"}, {-0.25, "-0.25"}, {1000001, "1000001"},
                          {12345678, "1.234568e+07"}, {0.000001, "1e-06"}, {1.0 / 3, "0.3333333"},
                          {1000000, "1000000"}, {0.00001, "0.00001"}, {-1e300, "-1e+300"},
                          {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const auto& c : cases) EXPECT_EQ(text(StringStr(c.x)), c.expected) << c.x;
    EXPECT_EQ(text(StringStr(std::numeric_limits<double>::quiet_NaN())), "nan");
}

TEST(LibraryNumberText, FormatPatterns) {
    struct Case { double x; const char* pattern; const char* expected; };
    // Sections split by ';' are positive, negative and zero: -5 under "#;(#)" takes the second
    // section and writes "(5)", and a pattern without '-' drops the sign. Rounding can carry, so
    // 999.999 under "#,##0.00" becomes 1,000.00 and gains a separator. "#%" scales by 100, so
    // 0.256 gives 26%. The name Scientific is matched regardless of case.
    const Case cases[] = {
        {1234567, "#,###", "1,234,567"}, {12, "#,###", "12"},      {5, "000", "005"},
        {1.5, "#.00", "1.50"},           {1.5, "#.##", "1.5"},     {100, "#.##", "100."},
        {-5, "#", "5"},                  {-5, "-#", "-5"},         {-5, "#;(#)", "(5)"},
        {0, "#;#;zero", ""},             {0, "#;#;\\z\\e\\r\\o", "zero"}, {0.256, "#%", "26%"},
        {12345678, "#.##e+", "1.23e+07"}, {1234.5, "Scientific", "1234.500000+"}, {1234.5, "sCIENTIFIC", "1234.500000+"},
        {-1234.5, "Scientific", "-1234.500000"},  // x is used as it is: the sign comes with the digits
        {12345678, "Scientific", "1.234568E+07"}, {0.000012345, "0.00e-", "1.23e-05"},
        {5, "+#", "+5"},                 {-5, "+#", "-5"},         {0, "+0", "0"},
        {1234567.891, "#,##0.00", "1,234,567.89"}, {0.5, "#,##0.00", "0.50"}, {999.999, "#,##0.00", "1,000.00"},
        {3, "#.#.#", "3."},              {42, "\\#0", "#42"},      {7, "(0)", "(7)"},
        {1.23456789e-5, "0.0000000000", "0.0000123457"}, {-0.0, "0.0", "0.0"},
        // No separator ahead of the first digit; padding zeros are digits.
        {100, "#,##0", "100"},           {5, "0,000", "0,005"},    {0.000001, "#.##e+", "1.e-06"},
        // General mode writes integers without an exponent: their zeros are digits, not padding.
        {100, "#.##e", "100."},          {1000, "Scientific", "1000.000000+"},
        // Unbalanced and empty patterns choose what sections they have.
        {-5, "#;", ""},                  {0, ";;", ""},            {5, "", ""},  {-5, ";#", "5"},
        {0, "#;", "0"},                  {1, "\\", ""},            {5, "0;0;0;0", "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.x, c.pattern), c.expected) << c.x << " '" << c.pattern << "'";
}

TEST(LibraryNumberText, FormatConvertsCompletelyAndSurvivesOddValues) {
    // A huge value under many fraction placeholders: every digit, no limit.
    std::string big = format(1e300, "0.0000000000000000000000000000000000000000");
    // 1e300 has 301 integer digits, then the point, then 40 fraction digits: 301 + 1 + 40 = 342
    // characters.
    EXPECT_EQ(big.size(), 301u + 1 + 40);
    // Only the leading 17 characters are compared, since the exact decimal expansion of the double
    // goes on past them.
    EXPECT_EQ(big.substr(0, 17), "10000000000000000");
    // The pattern is "0." followed by 399 zeros. Characters 0 and 1 of the result are "0.", so
    // characters 300 and 301 are fraction digits 299 and 300, where 1e-300 has its last leading
    // zero and then its 1.
    EXPECT_EQ(format(1e-300, std::string(400, '0').insert(1, ".").c_str()).substr(300, 2), "01");
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 5e-324, -1.7976931348623157e308};
    const char* patterns[] = {"#,##0.00", "0.00e+", "Scientific", "#%", "+#;-#;\\z", ",,,...eee+-"};
    for (double x : odd)
        for (const char* p : patterns) (void)format(x, p);  // completes without a crash
    // NaN takes the third section, whose escaped letters give "na".
    EXPECT_EQ(format(std::numeric_limits<double>::quiet_NaN(), "#;#;\\n\\a"), "na");
}

TEST(LibraryNumberText, ValMatchesTheHostSscanfAndReadsRadixText) {
    // Each row holds the input text in hex, the expected double's bits and a label. signbit is
    // checked too, because EXPECT_EQ treats 0 and -0 as equal.
    auto rows = libtest::readFixture("number_parse.tsv");
    ASSERT_GT(rows.size(), 20u) << "fixture number_parse.tsv not found";
    for (const auto& row : rows) {
        std::string t = libtest::fromHex(row[0]);
        double expected = libtest::doubleFromBits(row[1]);
        double got = StringVal(S(t).get());
        EXPECT_EQ(got, expected) << row[2];
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << row[2];
        EXPECT_EQ(runCDbl(S(t).get()), got);
    }
    struct Case { const char* text; double expected; };
    // Radix text uses &h, &o or &b in either case; "&b1012" stops at the 2 and reads 101, which is
    // 5, and the underscore in "&h1_0" is passed over. The results agree with keeping the low 32
    // bits as a signed value: &hFFFFFFFF is -1, &h100000000 is 0, and 36 one-bits in octal are -1.
    // Leading blanks, 0x, inf, nan and an unknown radix letter all give 0.
    const Case radix[] = {{"&hFF", 255}, {"&hFFFFFFFF", -1}, {"&b1012", 5}, {"&o17", 15}, {"&x1", 0}, {"&HfF", 255},
                          {"&h", 0},     {"&", 0},           {"&h1_0", 16}, {"&h100000000", 0}, {"&o777777777777", -1},
                          {"inf", 0},    {"nan", 0},         {"0x10", 0},   {"  &h1", 0}};
    for (const auto& c : radix) EXPECT_EQ(StringVal(S(c.text).get()), c.expected) << c.text;
}

}  // namespace
