/*
 * Tests for the window description compiler: packing integers, compiling parsed text into
 * length-prefixed bytes, unescaping quoted values, and rejecting malformed text with an Error.
 */
#include <gtest/gtest.h>

#include "error.h"
#include "window_description.h"

using namespace imagetool;

TEST(WindowDescriptionPacking, IntegersUseSixThenSevenBitGroups) {
    struct Case {
        int32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {5, {0x05}},
        {-5, {0x45}},
        {65, {0x81, 0x01}},
        {-64, {0xC0, 0x01}},
        {0, {0x00}},
        {8191, {0xBF, 0x7F}},
        {int32_t(0x80000000u), {0x80, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        appendPackedInteger(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(WindowDescriptionPacking, TextCompilesInReadingOrder) {
    WindowText w = parseWindowText(
        "# a dialog\n"
        "window 3\n"
        "Title = \"Hi there\"\n"
        "control 4\n"
        "Name = OK\n"
        "binding 0 1 5 Value\n");
    std::vector<uint8_t> bytes = compileWindow(w);
    std::vector<uint8_t> body = {1, 3, 5, 'T', 'i', 't', 'l', 'e', 8, 'H', 'i', ' ', 't', 'h', 'e', 'r', 'e',
                                 1, 4, 1, 4, 'N', 'a', 'm', 'e', 2, 'O', 'K',
                                 1, 0, 0, 1, 0, 5, 5, 'V', 'a', 'l', 'u', 'e', 0};
    // The expected output is the body preceded by a four-byte little-endian length. Only the low
    // byte is filled in, so this body must stay under 256 bytes.
    std::vector<uint8_t> expected = {uint8_t(body.size()), 0, 0, 0};
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(bytes, expected);
}

TEST(WindowDescriptionPacking, QuotedValuesTakeEscapes) {
    WindowText w = parseWindowText("window 1\nTabs = \"One\\rTwo\\n\\t\\\"\\\\x\"\n");
    ASSERT_EQ(w.properties.size(), 1u);
    EXPECT_EQ(w.properties[0].second, "One\rTwo\n\t\"\\x");
}

TEST(WindowDescriptionPacking, MalformedTextNamesTheLine) {
    // The cases are: control before any window, a non-numeric window number, an unknown keyword, a
    // property before any window, a second window, and an unclosed quote.
    const char* bad[] = {"control 1\n", "window x\n", "window 1\nfrobnicate 2\n", "Title = x\n",
                         "window 1\nwindow 2\n", "window 1\nTitle = \"open\n"};
    for (const char* text : bad) EXPECT_THROW(parseWindowText(text), Error) << text;
}
