// Entry points of the numbers-and-mathematics family (FPToInt and IntToFP live
// in number_conversions.cpp, the trims in string_entry_points.cpp).
#include <cmath>

#include "library/math_functions.h"
#include "library/number_text.h"

extern "C" {

// ACos alone goes through arcCosine and its NaN check. The other trigonometric entries call
// <cmath> directly.
double RuntimeACos(double x) { return rt::arcCosine(x); }
double RuntimeASin(double x) { return std::asin(x); }
double RuntimeATan(double x) { return std::atan(x); }
double RuntimeATan2(double y, double x) { return std::atan2(y, x); }
double RuntimeCos(double x) { return std::cos(x); }
double RuntimeExp(double x) { return std::exp(x); }
double RuntimeLog(double x) { return std::log(x); }
double RuntimePow(double x, double y) { return std::pow(x, y); }
double RuntimeSin(double x) { return std::sin(x); }
double RuntimeSqrt(double x) { return std::sqrt(x); }
double RuntimeTan(double x) { return std::tan(x); }
double RuntimeCeil(double x) { return std::ceil(x); }
double RuntimeFloor(double x) { return std::floor(x); }
// Rounds half up, so −1.5 gives −1.
double RuntimeRound(double x) { return rt::roundHalfUp(x); }
// −0.0 is not below zero and is returned unchanged. NaN fails the comparison and comes back as
// itself.
double RuntimeAbs(double x) { return x < 0 ? -x : x; }
// With a NaN in a, the comparison fails, so Max and Min both answer b.
double RuntimeMax(double a, double b) { return a > b ? a : b; }
double RuntimeMin(double a, double b) { return a < b ? a : b; }
// The digits treat the value as unsigned, so −1 gives "FFFFFFFF".
StringValue* RuntimeHex(int value) { return rt::strFromView(rt::hexText(value)); }
StringValue* RuntimeOct(int value) { return rt::strFromView(rt::octText(value)); }
// Each call advances the one process-wide seed.
double rnd(void) { return rt::nextRandom(); }
int BitwiseAnd(int a, int b) { return a & b; }
int BitwiseOr(int a, int b) { return a | b; }
int BitwiseXor(int a, int b) { return a ^ b; }
StringValue* runCStr(double value) { return rt::numberToText(value); }
// Uses textToNumber, so "&hFF" gives 255, "12abc" gives 12, and text with no number gives 0.
double runCDbl(StringValue* s) { return rt::textToNumber(rt::strView(s)); }

}  // extern "C"
