// The numeric helper entry points: the rules that differ from plain C
// functions, radix text, the generator's sequence and its seed rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/math_functions.h"
#include "tests/unit/library_test_support.h"

extern "C" {
double RuntimeACos(double x);
double RuntimeRound(double x);
double RuntimeAbs(double x);
double RuntimeMax(double a, double b);
double RuntimeMin(double a, double b);
double RuntimeATan2(double y, double x);
double RuntimePow(double x, double y);
StringValue* RuntimeHex(int value);
StringValue* RuntimeOct(int value);
double rnd(void);
int BitwiseAnd(int a, int b);
int BitwiseOr(int a, int b);
int BitwiseXor(int a, int b);
int FPToInt(double value);
}

namespace {

using libtest::text;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LibraryMath, RoundingAbsoluteAndExtremes) {
    struct Case { double (*fn)(double); double x, expected; };
    const Case cases[] = {{RuntimeRound, 2.5, 3},   {RuntimeRound, -2.5, -2}, {RuntimeRound, -2.6, -3},
                          {RuntimeAbs, -3, 3},      {RuntimeAbs, 4, 4},       {RuntimeACos, 1, 0},
                          {RuntimeACos, 0, M_PI / 2}, {RuntimeACos, 0.5, M_PI / 3}};
    for (const auto& c : cases) EXPECT_NEAR(c.fn(c.x), c.expected, 1e-15) << c.x;
    EXPECT_NEAR(RuntimeACos(-0.999999), std::acos(-0.999999), 1e-9);
    for (double bad : {1.0000001, -1.5, kNaN}) EXPECT_TRUE(std::isnan(RuntimeACos(bad))) << bad;
    // Max and Min take b unless a wins outright, so NaN in a yields b.
    EXPECT_EQ(RuntimeMax(kNaN, 2), 2);
    EXPECT_EQ(RuntimeMin(kNaN, 2), 2);
    EXPECT_EQ(RuntimeMax(3, 2), 3);
    EXPECT_EQ(RuntimeMin(3, 2), 2);
    EXPECT_NEAR(RuntimeATan2(1, 0), M_PI / 2, 1e-15);  // (y, x) order
    EXPECT_EQ(RuntimePow(2, 10), 1024);
    EXPECT_EQ(FPToInt(-1.9), -1);
    EXPECT_EQ(FPToInt(3e9), INT32_MIN);
}

TEST(LibraryMath, RadixTextAndBitwise) {
    struct Case { StringValue* (*fn)(int); int value; const char* expected; };
    const Case cases[] = {{RuntimeHex, 255, "FF"}, {RuntimeHex, -1, "FFFFFFFF"}, {RuntimeHex, 0, "0"},
                          {RuntimeHex, INT32_MIN, "80000000"}, {RuntimeOct, 8, "10"}, {RuntimeOct, -1, "37777777777"},
                          {RuntimeOct, 0, "0"}};
    for (const auto& c : cases) EXPECT_EQ(text(c.fn(c.value)), c.expected) << c.value;
    EXPECT_EQ(BitwiseAnd(0xF0F0, 0xFF00), 0xF000);
    EXPECT_EQ(BitwiseOr(0xF0F0, 0x0F00), 0xFFF0);
    EXPECT_EQ(BitwiseXor(-1, 0x0F), ~0x0F);
}

TEST(LibraryMath, GeneratorIsTheMinimalStandardOne) {
    // The known check value of the minimal standard generator: seed 1, 10000 steps.
    int32_t seed = 1;
    for (int i = 0; i < 10000; ++i) seed = rt::nextRandomSeed(seed);
    EXPECT_EQ(seed, 1043618065);
    EXPECT_EQ(rt::nextRandomSeed(1), 16807);
    EXPECT_EQ(rt::nextRandomSeed(2147483646), 2147466840);  // the Schrage step never overflows
    EXPECT_EQ(rt::randomFraction(0x123FFFFF), 1048575 / 1048576.0);  // twenty low bits
    for (int i = 0; i < 1000; ++i) {
        double r = rnd();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

}  // namespace
