// The packed encoding and the settings stream read with it.
#include <gtest/gtest.h>

#include "runtime/settings_stream.h"
#include "object/memory.h"
#include "startup_fixtures.h"

namespace {

using startup_test::PackedBytes;

// Fixture whose suite set-up creates the runtime's global lock once, before any test reads strings
// into records.
struct SettingsStreamTest : ::testing::Test {
    static void SetUpTestSuite() { rt::initGlobalLock(); }
};

// Each case traces the packed form. The first byte carries a continuation bit (0x80), a sign bit
// (0x40) and the low six bits of the magnitude. Each following byte adds seven bits above those,
// and its own 0x80 bit says whether another byte follows. For example, 0xC1 0x02 gives 1 + (2 <<
// 6) = 129, which is negated to -129. Likewise, 0x80 0x80 0x01 gives 1 << 13. A magnitude of
// 0x80000000 becomes INT32_MIN with or without the sign.
TEST_F(SettingsStreamTest, PackedIntegers) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t value;
        uint32_t consumed;
    } cases[] = {
        {{0x05}, 5, 1},
        {{0x45}, -5, 1},
        {{0x40}, 0, 1},                                 // negative zero
        {{0xBF, 0x01}, 127, 2},                         // 63 | 1 << 6
        {{0xC1, 0x02}, -129, 2},                        // sign in the first byte only
        {{0x80, 0x80, 0x01}, 1 << 13, 3},
        {{0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, 0x7FFFFFFF, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -0x7FFFFFFF, 5},
        {{0x80, 0x80, 0x80, 0x80, 0x10}, INT32_MIN, 5},  // magnitude 0x80000000
        {{0xC0, 0x80, 0x80, 0x80, 0x10}, INT32_MIN, 5},  // ... kept as it is when negative
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, 1, 6},    // bits past 32 fall away, bytes are still read
    };
    for (const Case& c : cases) {
        rt::PackedReader in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(in.readInteger(), c.value) << "first byte " << int(c.bytes[0]) << ", " << c.bytes.size() << " bytes";
        // position() counts the bytes consumed, so this shows the reader stops right after the
        // first byte whose 0x80 bit is clear.
        EXPECT_EQ(in.position(), c.consumed);
        EXPECT_TRUE(in.ok());
    }
    // The shortest-form writer of the tests and the reader agree across the range.
    for (int32_t v : {0, 1, 63, 64, -64, 8191, 8192, -1000000, 0x7FFFFFFF, INT32_MIN + 1}) {
        PackedBytes p;
        p.integer(v);
        rt::PackedReader in(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
        EXPECT_EQ(in.readInteger(), v);
        EXPECT_TRUE(in.atEnd());
    }
}

// Values are read back with readers other than the ones that wrote them. The integers 0 and -3 are
// taken as string lengths, so both give nil, and the negative length consumes nothing after
// itself. The extra byte 2 is taken as a boolean and reads false. atEnd at the finish proves that
// each read advanced by exactly the right count.
TEST_F(SettingsStreamTest, StringsBooleansAndNumbers) {
    PackedBytes p;
    p.string("abc").integer(0).integer(-3).boolean(true).number(0x01020304);
    p.bytes.push_back(2);  // only 1 is true
    p.string("");
    rt::PackedReader in(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
    EXPECT_EQ(in.readString().view(), "abc");
    EXPECT_EQ(in.readString().get(), nullptr);  // L = 0
    EXPECT_EQ(in.readString().get(), nullptr);  // L < 0, and no bytes follow it
    EXPECT_TRUE(in.readBoolean());
    EXPECT_EQ(in.readNumber(), 0x01020304u);
    EXPECT_FALSE(in.readBoolean());
    EXPECT_EQ(in.readString().get(), nullptr);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(in.atEnd());
}

// Each case makes one read run past the bytes it has. The failure stays in ok(), and every later
// read returns zero.
TEST_F(SettingsStreamTest, ReadingPastTheEndFails) {
    struct Case {
        std::vector<uint8_t> bytes;
        int read;  // 0 integer, 1 string, 2 number, 3 boolean
    } cases[] = {
        {{0x81}, 0},              // continuation without its byte
        {{0x05, 'a', 'b'}, 1},    // string longer than the rest
        {{0x01, 0x02, 0x03}, 2},  // three bytes of a four-byte number
        {{}, 3},
    };
    for (const Case& c : cases) {
        rt::PackedReader in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        switch (c.read) {
            case 0: in.readInteger(); break;
            case 1: in.readString(); break;
            case 2: in.readNumber(); break;
            default: in.readBoolean(); break;
        }
        EXPECT_FALSE(in.ok()) << "case " << c.read;
        EXPECT_EQ(in.readInteger(), 0);  // later reads give zeros
    }
}

// Builds a stream in the order readSettingsStream reads it. First come the project flag and two
// fixed numbers. Then a file-type count, with four strings per type, and a message count with its
// messages. The MDI flag and the title come last.
PackedBytes settingsWithMessages(int messageCount) {
    PackedBytes p;
    p.boolean(true).number(0xDEADBEEF).number(14);
    p.integer(2);
    for (const char* f : {"Text", "TEXT", "ttxt", ".txt", "Pict", "PICT", "ttxt", ".pct"}) p.string(f);
    p.integer(messageCount);
    for (int i = 0; i < messageCount; ++i) p.string("message " + std::to_string(i));
    p.boolean(true).string("My Title");
    return p;
}

TEST_F(SettingsStreamTest, SettingsStreamInOrder) {
    PackedBytes p = settingsWithMessages(5);
    rt::RuntimeSettings s;
    ASSERT_EQ(rt::readSettingsStream(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), s), "");
    EXPECT_TRUE(s.projectFlag);
    EXPECT_EQ(s.reserved, 0xDEADBEEFu);
    EXPECT_EQ(s.scriptCode, 14u);
    ASSERT_EQ(s.fileTypes.size(), 2u);
    EXPECT_EQ(s.fileTypes[1].fields[0].view(), "Pict");
    EXPECT_EQ(s.fileTypes[1].fields[3].view(), ".pct");
    ASSERT_EQ(s.messages.size(), 5u);
    EXPECT_EQ(s.messages[4].view(), "message 4");
    EXPECT_TRUE(s.mdiMode);
    EXPECT_EQ(s.title.view(), "My Title");
}

// Only twelve messages are kept, but the three extra strings are still read past, so the MDI flag
// and title are found.
TEST_F(SettingsStreamTest, MoreThanTwelveMessagesKeepTheFirstTwelve) {
    PackedBytes p = settingsWithMessages(15);
    rt::RuntimeSettings s;
    ASSERT_EQ(rt::readSettingsStream(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), s), "");
    ASSERT_EQ(s.messages.size(), 12u);
    EXPECT_EQ(s.messages[11].view(), "message 11");
    // What follows the messages is still read from the right place.
    EXPECT_TRUE(s.mdiMode);
    EXPECT_EQ(s.title.view(), "My Title");
}

// readSettingsStream returns an empty string on success and a message otherwise. Cuts at 0, 5 or
// one byte short are refused. So is a file-type count of 1000000 with nothing behind it. The
// preset title shows that a refused stream leaves the output untouched.
TEST_F(SettingsStreamTest, CutShortOrBoastfulStreamsAreRefused) {
    PackedBytes whole = settingsWithMessages(3);
    rt::RuntimeSettings s;
    s.title = rt::Str("kept");
    for (size_t cut : {size_t(0), size_t(5), whole.bytes.size() - 1}) {
        EXPECT_NE(rt::readSettingsStream(whole.bytes.data(), static_cast<uint32_t>(cut), s), "") << cut;
    }
    PackedBytes boast;
    boast.boolean(false).number(0).number(0).integer(1000000);
    EXPECT_NE(rt::readSettingsStream(boast.bytes.data(), static_cast<uint32_t>(boast.bytes.size()), s), "");
    EXPECT_EQ(s.title.view(), "kept");  // a refused stream changes nothing
}

// Eight script codes have their own character set. Every other code, including 0, 15, 35 and
// 0xFFFFFFFF, falls back to 1.
TEST_F(SettingsStreamTest, ScriptCodeToCharacterSet) {
    const struct {
        uint32_t scriptCode;
        int charset;
    } cases[] = {{12, 177}, {13, 128}, {14, 178}, {16, 161}, {19, 162}, {21, 136}, {24, 222}, {34, 204},
                 {0, 1},    {1, 1},    {15, 1},   {35, 1},   {0xFFFFFFFF, 1}};
    for (const auto& c : cases) EXPECT_EQ(rt::charsetForScriptCode(c.scriptCode), c.charset) << c.scriptCode;
}

}  // namespace
