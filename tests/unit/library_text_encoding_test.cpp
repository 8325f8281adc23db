// Text encodings: the Japanese byte algorithms against the build machine's
// iconv, conversion through real Windows code pages, malformed ISO-2022-JP,
// the Japanese guess and the encoding-to-code-page table.
#include <gtest/gtest.h>

#include "library/text_encoding.h"
#include "tests/unit/library_test_support.h"

namespace {

using libtest::fromHex;
using libtest::toHex;

// Our ISO-2022-JP returns to single bytes with ESC ( J where iconv writes ESC ( B.
std::string withRomanReturn(std::string iso) {
    // Only the byte after "(" changes, so the next search no longer matches at that spot. The loop
    // therefore rewrites every ESC ( B and then ends.
    for (size_t at; (at = iso.find("\x1B(B")) != std::string::npos;) iso[at + 2] = 'J';
    return iso;
}

TEST(LibraryTextEncoding, JapaneseTextsMatchIconvBothWays) {
    // The fixture columns are a label, then the Shift-JIS, EUC-JP, ISO-2022-JP and UTF-8 forms of
    // one text, each in hex.
    auto rows = libtest::readFixture("japanese_texts.tsv");
    ASSERT_GE(rows.size(), 10u) << "fixture japanese_texts.tsv not found";
    for (const auto& row : rows) {
        const std::string sjis = fromHex(row[1]), euc = fromHex(row[2]), iso = fromHex(row[3]), utf8 = fromHex(row[4]);
        const std::string& label = row[0];
        // Results are compared in hex so a mismatch prints readably. ISO-2022-JP output is
        // compared against the fixture after the ESC ( J rewrite.
        EXPECT_EQ(toHex(rt::eucJpToShiftJis(euc)), row[1]) << label;
        EXPECT_EQ(toHex(rt::shiftJisToEucJp(sjis)), row[2]) << label;
        EXPECT_EQ(toHex(rt::iso2022JpToShiftJis(iso)), row[1]) << label;
        EXPECT_EQ(toHex(rt::shiftJisToIso2022Jp(sjis)), toHex(withRomanReturn(iso))) << label;
        // The same through the converter, and on through Windows' code pages.
        EXPECT_EQ(toHex(rt::convertText(euc, rt::kEucJpCodePage, rt::kIso2022JpCodePage)), toHex(withRomanReturn(iso)))
            << label;
        EXPECT_EQ(toHex(rt::convertText(iso, rt::kIso2022JpCodePage, rt::kEucJpCodePage)), row[2]) << label;
        // 65001 is the Windows code page for UTF-8, so this result is checked against the utf8
        // column.
        EXPECT_EQ(toHex(rt::convertText(euc, rt::kEucJpCodePage, 65001)), row[4]) << label;
        EXPECT_EQ(toHex(rt::convertText(utf8, 65001, rt::kIso2022JpCodePage)), toHex(withRomanReturn(iso))) << label;
        EXPECT_EQ(toHex(rt::convertText(utf8, 65001, rt::kShiftJisCodePage)), row[1]) << label;
    }
}

TEST(LibraryTextEncoding, ByteAlgorithmEdges) {
    struct Case { const char* what; std::string (*fn)(std::string_view); std::string in, expected; };
    const Case cases[] = {
        {"pair to EUC", rt::shiftJisToEucJp, "\x82\xA0", "\xA4\xA2"},
        {"pair from EUC", rt::eucJpToShiftJis, "\xA4\xA2", "\x82\xA0"},
        {"lone lead at end (SJIS)", rt::shiftJisToEucJp, "a\x82", "a\x82"},
        {"lone lead at end (EUC)", rt::eucJpToShiftJis, "a\xA4", "a\xA4"},
        {"lead with a bad trail copies both", rt::shiftJisToEucJp, std::string("\x82\x20x", 3), std::string("\x82\x20x", 3)},
        {"EUC first byte with a bad second", rt::eucJpToShiftJis, "\xA4" "a", "\xA4" "a"},
        {"single shift without katakana", rt::eucJpToShiftJis, "\x8E" "a", "\x8E" "a"},
        {"wrapped in escapes", rt::shiftJisToIso2022Jp, "\x82\xA0", "\x1B$B$\"\x1B(J"},
        {"closed before a line end", rt::shiftJisToIso2022Jp, "\x82\xA0\n\x82\xA0", "\x1B$B$\"\x1B(J\n\x1B$B$\"\x1B(J"},
        {"katakana then two-byte", rt::shiftJisToIso2022Jp, "\xB1\x82\xA0", "\x1B(I1\x1B$B$\"\x1B(J"},
    };
    for (const auto& c : cases) EXPECT_EQ(toHex(c.fn(c.in)), toHex(c.expected)) << c.what;
}

TEST(LibraryTextEncoding, MalformedIso2022JpNeverOverrunsOrCrashes) {
    struct Case { const char* what; std::string in, expected; };
    // Cut-off escapes at the end are dropped, a lone byte left over in two-byte mode is copied,
    // and a line end returns to single-byte mode. Unknown escapes and designations fall back to
    // single-byte mode. In katakana mode only 7-bit katakana bytes gain the high bit (0x31 becomes
    // 0xB1), while space and 0x7F pass unchanged.
    const Case cases[] = {
        {"escape at the end", "ab\x1B", "ab"},
        {"cut escape", "ab\x1B(", "ab"},
        {"cut two-byte escape", "ab\x1B$", "ab"},
        {"odd byte in two-byte mode", "\x1B$B$\"$", "\x82\xA0$"},
        {"ESC K selects two-byte", "\x1BK$\"", "\x82\xA0"},
        {"unknown escape selects single-byte", "\x1B$B\x1Bxab", "ab"},
        {"unknown designation", "\x1B(Zab", "ab"},
        {"line end resets", "\x1B$B$\"\nab", "\x82\xA0\nab"},
        {"non-JIS bytes in two-byte mode pass", "\x1B$B \x01\xFF", " \x01\xFF"},
        {"katakana mode moves 7-bit katakana only", "\x1B(I1 \x7F", "\xB1 \x7F"},
        {"ESC ( H is single-byte", "\x1B(I1\x1B(Ha", "\xB1" "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(toHex(rt::iso2022JpToShiftJis(c.in)), toHex(c.expected)) << c.what;
}

TEST(LibraryTextEncoding, GuessesTheJapaneseEncoding) {
    struct Case { const char* what; std::string text; int32_t base; };
    // Zero means undecided. ISO-2022-JP is chosen on its two-byte escapes ESC $ B, ESC $ @ and ESC
    // K, but not on ESC $ A. Bytes that fit both Shift-JIS half-width katakana and EUC-JP leave
    // the choice open until a later byte fits only one: an ASCII byte after 0xB1 points to
    // Shift-JIS, 0xFD points to EUC-JP, and a text that ends first stays undecided.
    const Case cases[] = {
        {"ASCII", "plain text", 0},                      {"empty", "", 0},
        {"Shift-JIS hiragana", "ab\x82\xA0", rt::kShiftJisBase},
        {"ISO-2022-JP", "x\x1B$B$\"\x1B(B", rt::kIso2022JpBase},
        {"ISO-2022-JP 1978", "\x1B$@", rt::kIso2022JpBase},
        {"ESC K", "\x1BK", rt::kIso2022JpBase},
        {"ESC $ A is no decision", "\x1B$A", 0},
        {"EUC kanji with a high second byte", "\xB4\xF1", rt::kEucJpBase},
        {"a high byte alone", "\xF5", rt::kEucJpBase},
        {"EUC katakana is undecided", "\x8E\xB1\x8E\xB2", 0},
        {"0x8E then a low byte", "\x8E\x50", rt::kShiftJisBase},
        {"katakana pairs are undecided", "\xB1\xB2\xB3\xB4", 0},
        {"katakana then ASCII", "\xB1" "a", rt::kShiftJisBase},
        {"read on: Shift-JIS lead decides", "\xB1\xE0\x41\x82", rt::kShiftJisBase},
        {"read on: 0xFD decides EUC", "\xB1\xE0\xA1\xFD", rt::kEucJpBase},
        {"read on ends at a low byte", "\xB1\xE0\x41 ", 0},
        {"level-2 Shift-JIS", "\xE0\x40", rt::kShiftJisBase},
        {"0xE0 then 0xFE", "\xE0\xFE", rt::kEucJpBase},
        {"0xE0 pair undecided", "\xE0\xA1", 0},
        {"lone lead at the end", "abc\xB1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::guessJapaneseBase(c.text), c.base) << c.what;
    for (const auto& row : libtest::readFixture("japanese_texts.tsv")) {
        // Only the two-byte designations decide: half-width katakana alone (ESC ( I) do not.
        std::string iso = fromHex(row[3]);
        EXPECT_EQ(rt::guessJapaneseBase(iso), iso.find("\x1B$B") != std::string::npos ? rt::kIso2022JpBase : 0) << row[0];
    }
}

TEST(LibraryTextEncoding, EncodingNumbersToCodePages) {
    struct Case { int32_t base, format; uint32_t codePage; };
    // Unknown bases, including negative ones, give code page 0. The format changes the result for
    // bases 256, 257 and 259 but not for 1280, where format 5 maps like format 0.
    const Case cases[] = {{0, 0, 10000},    {1280, 0, 1252},   {1280, 5, 1252}, {256, 0, 1200},  {257, 1, 65000},
                          {259, 2, 65001},  {256, 3, 0},       {2080, 0, 900001}, {2336, 0, 900000}, {2561, 0, 932},
                          {1056, 0, 932},   {3074, 0, 37},     {1296, 0, 1361}, {9999, 0, 0},    {-1, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(rt::codePageForEncoding(c.base, c.format), c.codePage) << c.base;
    EXPECT_TRUE(rt::canConvertBetween(1252, 1252));
    // A pair is refused when one side is kNoCodePage or the unlisted page 12345; same-page,
    // Japanese and UTF-16 pairs are accepted.
    EXPECT_FALSE(rt::canConvertBetween(1252, rt::kNoCodePage));
    EXPECT_TRUE(rt::canConvertBetween(932, rt::kIso2022JpCodePage));
    EXPECT_TRUE(rt::canConvertBetween(1252, rt::kUtf16CodePage));
    EXPECT_FALSE(rt::canConvertBetween(1252, 12345));
}

TEST(LibraryTextEncoding, ConversionThroughWindowsCodePages) {
    EXPECT_EQ(rt::convertText("same", 1252, 1252), "same");
    // UTF-16 output uses two bytes per character, low byte first, so "a" becomes 61 00.
    EXPECT_EQ(toHex(rt::convertText("ab\xE9", 1252, rt::kUtf16CodePage)), "61006200e900");
    // Reading UTF-16 uses the same byte order: "a\0" and "\xE9\0" give "a\xE9".
    EXPECT_EQ(rt::convertText(std::string("a\0\xE9\0", 4), rt::kUtf16CodePage, 1252), "a\xE9");
    // The byte 0xE9 becomes two bytes in UTF-8 and a different single byte in code page 437, which
    // shows each target page is really used.
    EXPECT_EQ(toHex(rt::convertText("\xE9", 1252, 65001)), "c3a9");
    EXPECT_EQ(toHex(rt::convertText("\xE9", 1252, 437)), "82");
    // Empty input gives empty output.
    EXPECT_EQ(rt::convertText("", 1252, 65001), "");
    // EUC-JP bytes convert straight to UTF-16, low byte first as above.
    EXPECT_EQ(toHex(rt::convertText("\xA4\xA2", rt::kEucJpCodePage, rt::kUtf16CodePage)), "4230");
}

}  // namespace
