// Colour values: the corners of the colour cube against the build machine's
// colorsys, and the rules for clamping, truncation and hue wrap-around.
#include <gtest/gtest.h>

#include <limits>

#include "tests/unit/library_test_support.h"

extern "C" {
int RuntimeRGB(int red, int green, int blue);
// Components are packed as 0xRRGGBB. Red is taken by shifting right 16 without masking, so
// 0x12345678 reads as red 0x1234.
int readColorRed(int colour);
int readColorGreen(int colour);
int readColorBlue(int colour);
// Hue is a fraction of a full turn in 0..1, so 0xFF00FF reads as 5/6.
double readColorHue(int colour);
double readColorSaturation(int colour);
double readColorValue(int colour);
double readColorCyan(int colour);
double readColorMagenta(int colour);
double readColorYellow(int colour);
// Input hue takes the same 0..1 fraction. Both 1.0 and -0.2 land on red.
int RuntimeHSV(double hue, double saturation, double value);
int RuntimeCMY(double cyan, double magenta, double yellow);
}

namespace {

// Each row of the eight fixture rows has these columns: the colour in hex, then h, s, v, c, m, y,
// then in row[7] the hex colour expected from HSV. Hue is compared within 1e-12 and everything
// else exactly.
TEST(LibraryColour, CubeCornersMatchTheHostModels) {
    auto rows = libtest::readFixture("colour_corners.tsv");
    // Any row count other than eight stops the test here, before any row is parsed.
    ASSERT_EQ(rows.size(), 8u) << "fixture colour_corners.tsv not found";
    for (const auto& row : rows) {
        int colour = std::stoi(row[0], nullptr, 16);
        double h = std::stod(row[1]), s = std::stod(row[2]), v = std::stod(row[3]);
        double c = std::stod(row[4]), m = std::stod(row[5]), y = std::stod(row[6]);
        EXPECT_NEAR(readColorHue(colour), h, 1e-12) << row[0];
        EXPECT_EQ(readColorSaturation(colour), s) << row[0];
        EXPECT_EQ(readColorValue(colour), v) << row[0];
        EXPECT_EQ(readColorCyan(colour), c) << row[0];
        EXPECT_EQ(readColorMagenta(colour), m) << row[0];
        EXPECT_EQ(readColorYellow(colour), y) << row[0];
        EXPECT_EQ(RuntimeHSV(h, s, v), std::stoi(row[7], nullptr, 16)) << row[0];
        EXPECT_EQ(RuntimeCMY(c, m, y), colour) << row[0];
        // Splitting a colour into channels and rebuilding it must give back the same value.
        EXPECT_EQ(RuntimeRGB(readColorRed(colour), readColorGreen(colour), readColorBlue(colour)), colour);
    }
}

TEST(LibraryColour, ClampingTruncationAndHueWrap) {
    struct Case { const char* what; int got, expected; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Components scale by 255 and truncate. Value 0.5 gives 127.5, which becomes 0x7F. Hue 1/12
    // puts green at 127.5, also 0x7F. Out-of-range inputs clamp to 0..1: CMY (-1, 2, 0.5) becomes
    // red 255, green 0, blue 0x7F. NaN components give black.
    const Case cases[] = {
        {"RGB", RuntimeRGB(255, 128, 0), 0xFF8000},          {"RGB clamps", RuntimeRGB(-5, 300, 7), 0x00FF07},
        {"grey truncates", RuntimeHSV(0.5, 0.0, 0.5), 0x7F7F7F}, {"hue 1 is red", RuntimeHSV(1.0, 1.0, 1.0), 0xFF0000},
        {"hue below 0 is red", RuntimeHSV(-0.2, 1.0, 1.0), 0xFF0000},
        {"orange", RuntimeHSV(1.0 / 12, 1.0, 1.0), 0xFF7F00}, {"CMY white", RuntimeCMY(0, 0, 0), 0xFFFFFF},
        {"CMY black", RuntimeCMY(1, 1, 1), 0},                {"CMY clamps", RuntimeCMY(-1, 2, 0.5), 0xFF007F},
        {"value above 1", RuntimeHSV(0, 0, 7.5), 0xFFFFFF},   {"NaN components", RuntimeHSV(nan, nan, nan), 0},
        {"huge component", RuntimeCMY(-1e300, 0, 0), 0xFFFFFF},
        {"green", readColorGreen(0xFF8000), 128},             {"red unmasked", readColorRed(0x12345678), 0x1234},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // Magenta sits five sixths of the way round the hue circle.
    EXPECT_DOUBLE_EQ(readColorHue(0xFF00FF), 5.0 / 6);
    // Black, with every channel 0, reports a saturation of exactly 0.
    EXPECT_EQ(readColorSaturation(0), 0.0);
    EXPECT_DOUBLE_EQ(readColorHue(0xFFFF00), 1.0 / 6);  // red wins the tie with green
}

}  // namespace
