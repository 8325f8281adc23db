// Font name mapping, the shared font cache and the 16-bit colour channels.
#include <gtest/gtest.h>

#include <string>

#include "runtime/settings_stream.h"
#include "ui/draw_port.h"
#include "ui/font_cache.h"

namespace {

// Names compare without case, so "geneva" maps like "Geneva"; names with no mapping, such as
// Tahoma, pass through unchanged, and the empty name stays empty.
TEST(GraphicsFonts, ApplicationNamesMapToWindowsFaces) {
    const struct {
        const char* name;
        const char* face;
    } cases[] = {
        {"System", "MS Sans Serif"}, {"Application", "MS Sans Serif"}, {"Geneva", "MS Sans Serif"},
        {"geneva", "MS Sans Serif"}, {"Courier", "Courier New"},       {"Times", "Times New Roman"},
        {"Helvetica", "Arial"},      {"Osaka", "MS UI Gothic"},        {"Tahoma", "Tahoma"},
        {"Courier New", "Courier New"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(rt::windowsFaceName(c.name)), c.face) << c.name;
}

// The first flag sets bold (weight 700) and the size becomes a negative lfHeight, -9 for 9, which
// asks for the character height; equal arguments give the same handle and raise its use count.
TEST(GraphicsFonts, CacheSharesOneFontPerNameSizeAndStyle) {
    HFONT a = rt::acquireFont("Geneva", 9, true, false, false);
    ASSERT_NE(a, nullptr);
    LOGFONTA lf{};
    ASSERT_TRUE(GetObjectA(a, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, -9);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_FALSE(lf.lfItalic);

    EXPECT_EQ(rt::acquireFont("GENEVA", 9, true, false, false), a) << "name equality ignores case";
    EXPECT_EQ(rt::fontUseCount(a), 2);
    HFONT other[] = {rt::acquireFont("Geneva", 10, true, false, false), rt::acquireFont("Geneva", 9, false, false, false),
                     rt::acquireFont("Geneva", 9, true, true, false), rt::acquireFont("Geneva", 9, true, false, true),
                     rt::acquireFont("System", 9, true, false, false)};
    // Changing the size, any one flag or the name gives a different handle; each is released at
    // once so only a's entry stays.
    for (HFONT f : other) {
        EXPECT_NE(f, a);
        rt::releaseFont(f);
    }

    rt::releaseFont(a);
    EXPECT_EQ(rt::fontUseCount(a), 1);
    rt::releaseFont(a);
    EXPECT_EQ(rt::fontUseCount(a), 0) << "the last release removes the entry";
    rt::releaseFont(a);  // unknown handles are ignored
}

// A 16-bit channel is the 8-bit one times 257, so 128 becomes 32896 and 255 becomes 65535; going
// back divides by 257, so 65534 gives 254.
TEST(GraphicsColours, ChannelsScaleBy257AndBack) {
    rt::Colour16 c = rt::colour16From24(0x00FF80);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 65535);
    EXPECT_EQ(c.blue, 128 * 257);
    EXPECT_EQ(rt::colorRefFrom16(c), RGB(0, 255, 128));
    // Every 8-bit value is round-tripped in red, its complement in green and half of it in blue.
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t rgb = (v << 16) | ((255 - v) << 8) | (v / 2);
        ASSERT_EQ(rt::colour24From16(rt::colour16From24(rgb)), rgb);
    }
    EXPECT_EQ(rt::colour24From16(rt::Colour16{256, 257, 65534}), 0x0001FEu) << "integer division by 257";
    EXPECT_EQ(rt::colour24From16(rt::colour16From24(0xAB123456)), 0x123456u) << "bits 24-31 are not a channel";
}

}  // namespace

namespace {

// The character set is derived from the settings' script code until setFontCharset overrides it;
// fonts acquired meanwhile carry the set value, and -1 removes the override.
TEST(GraphicsFonts, CharacterSetFollowsTheScriptCodeUnlessSet) {
    const int fromScript = rt::charsetForScriptCode(rt::runtimeSettings().scriptCode);
    EXPECT_EQ(rt::fontCharset(), fromScript);
    rt::setFontCharset(SHIFTJIS_CHARSET);
    HFONT f = rt::acquireFont("Osaka", 12, false, false, false);
    LOGFONTA lf{};
    ASSERT_TRUE(GetObjectA(f, sizeof lf, &lf));
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "MS UI Gothic");
    rt::releaseFont(f);
    rt::setFontCharset(-1);
    EXPECT_EQ(rt::fontCharset(), fromScript);
}

}  // namespace
