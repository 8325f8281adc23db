// TextEncoding and TextConverter objects through their entry points, with the
// built-in classes built as at start-up.
#include <gtest/gtest.h>

#include "object/class_registry.h"
#include "object/object.h"
#include "tests/unit/library_test_support.h"

extern "C" {
ObjectInstance* getTextEncoding(int base, int variant, int format);
int textEncodingBaseGetter(ObjectInstance* encoding, int parameter);
int textEncodingVariantGetter(ObjectInstance* encoding, int parameter);
int textEncodingFormatGetter(ObjectInstance* encoding, int parameter);
ObjectInstance* getTextConverter(ObjectInstance* source, ObjectInstance* destination);
StringValue* textConverterConvert(ObjectInstance* converter, StringValue* text);
ObjectInstance* guessJapaneseEncoding(StringValue* text);
}

namespace {

using libtest::S;
using libtest::toHex;

struct LibraryTextEncodingObjects : ::testing::Test {
    // Runs once before the suite's tests: it sets up the allocator, then the built-in classes,
    // which include the TextEncoding class the objects are checked against.
    static void SetUpTestSuite() {
        libtest::ensureAllocator();
        rt::buildBuiltInClasses();
    }
};

// Makes an encoding with variant 0 and adopts the one reference it returns, so the object is
// released along with the ObjRef.
rt::ObjRef encoding(int base, int format = 0) { return rt::ObjRef::adopt(getTextEncoding(base, 0, format)); }

TEST_F(LibraryTextEncodingObjects, EncodingsKeepTheirNumbers) {
    auto e = rt::ObjRef::adopt(getTextEncoding(1280, 3, 2));
    ASSERT_NE(e.get(), nullptr);
    EXPECT_TRUE(rt::objectIsa(e.get(), rt::builtInClass("TextEncoding")));
    // The new object holds only the reference the caller adopted.
    EXPECT_EQ(e.get()->refCount, 1);
    EXPECT_EQ(textEncodingBaseGetter(e.get(), 0), 1280);
    EXPECT_EQ(textEncodingVariantGetter(e.get(), 0), 3);
    EXPECT_EQ(textEncodingFormatGetter(e.get(), 0), 2);
    // A null encoding reads as 0 rather than failing.
    EXPECT_EQ(textEncodingBaseGetter(nullptr, 0), 0);
}

TEST_F(LibraryTextEncodingObjects, ConvertersExistOnlyForUsablePairs) {
    struct Case { int from, fromFormat, to, toFormat; bool exists; };
    // An unknown base on either side gives no converter. For base 256 the format decides: 0 and 2
    // give a converter, 7 does not.
    const Case cases[] = {{1280, 0, 1280, 0, true},  {1280, 0, 9999, 0, false}, {9999, 0, 1280, 0, false},
                          {2561, 0, 2336, 0, true},  {2080, 0, 1056, 0, true},  {1280, 0, 256, 0, true},
                          {1280, 0, 256, 7, false},  {1280, 0, 256, 2, true}};
    for (const auto& c : cases) {
        auto a = encoding(c.from, c.fromFormat), b = encoding(c.to, c.toFormat);
        auto converter = rt::ObjRef::adopt(getTextConverter(a.get(), b.get()));
        EXPECT_EQ(converter.get() != nullptr, c.exists) << c.from << " -> " << c.to << "/" << c.toFormat;
    }
    auto latin = encoding(1280);
    // A null encoding on either side gives null.
    EXPECT_EQ(getTextConverter(nullptr, latin.get()), nullptr);
    EXPECT_EQ(getTextConverter(latin.get(), nullptr), nullptr);
}

TEST_F(LibraryTextEncodingObjects, ConvertReturnsNewTextOrTheArgumentItself) {
    auto latin = encoding(1280), sjis = encoding(2561), euc = encoding(2336), utf16 = encoding(256, 0);
    auto same = rt::ObjRef::adopt(getTextConverter(latin.get(), latin.get()));
    auto text = S("caf\xE9");
    // Converting between the same encoding returns the argument itself with one more reference,
    // which strUnlock gives back.
    StringValue* unchanged = textConverterConvert(same.get(), text.get());
    EXPECT_EQ(unchanged, text.get());
    rt::strUnlock(unchanged);

    // The Case rows refer to ObjRefs declared above, which outlive the array.
    struct Case { const rt::ObjRef& from; const rt::ObjRef& to; std::string in, expectedHex; };
    const Case cases[] = {{sjis, euc, "\x82\xA0", "a4a2"}, {euc, sjis, "\xA4\xA2", "82a0"},
                          {latin, utf16, "ab\xE9", "61006200e900"}, {sjis, utf16, "\x82\xA0", "4230"},
                          {latin, euc, "", ""}};
    for (const auto& c : cases) {
        auto converter = rt::ObjRef::adopt(getTextConverter(c.from.get(), c.to.get()));
        ASSERT_NE(converter.get(), nullptr);
        // Bytes are compared in hex so a mismatch prints readably; an empty input converts to
        // empty output.
        EXPECT_EQ(toHex(libtest::text(textConverterConvert(converter.get(), S(c.in).get()))), c.expectedHex) << toHex(c.in);
    }
    // A null converter gives null.
    EXPECT_EQ(textConverterConvert(nullptr, text.get()), nullptr);
}

TEST_F(LibraryTextEncodingObjects, GuessGivesAnEncodingOrNil) {
    struct Case { std::string text; int base; };
    // Plain ASCII gives no encoding. Each other sample yields an encoding whose variant and format
    // are both 0.
    const Case cases[] = {{"plain", 0}, {"\x82\xA0", 2561}, {"\x1B$B$\"\x1B(B", 2080}, {"\xB4\xF1", 2336}};
    for (const auto& c : cases) {
        auto guess = rt::ObjRef::adopt(guessJapaneseEncoding(S(c.text).get()));
        if (c.base == 0) {
            EXPECT_EQ(guess.get(), nullptr) << toHex(c.text);
            continue;
        }
        ASSERT_NE(guess.get(), nullptr) << toHex(c.text);
        EXPECT_EQ(textEncodingBaseGetter(guess.get(), 0), c.base);
        EXPECT_EQ(textEncodingVariantGetter(guess.get(), 0), 0);
        EXPECT_EQ(textEncodingFormatGetter(guess.get(), 0), 0);
    }
}

}  // namespace
