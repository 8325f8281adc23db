// Previews of entry-point arguments and results, as the call trace and the
// crash report write them: every kind, text cut and escaped, objects named
// by class and a stable id, and pointers that lead nowhere shown in hex.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loader/value_preview.h"
#include "object/class_record.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/string_value.h"

namespace {

// Renders one value into a 256-byte buffer, then checks that the reported used count equals the
// text length, without the terminating zero.
std::string preview(char kind, const uint32_t* words, rt::ObjectIds* ids = nullptr, bool afterFault = false) {
    char out[256];
    size_t used = 0;
    out[0] = 0;
    rt::previewValue(kind, words, ids, afterFault, out, sizeof out, &used);
    EXPECT_EQ(used, std::strlen(out));
    return out;
}

// Narrows an address to the 32-bit word the preview reads.
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Strings are quoted, with quotes, backslashes and control bytes escaped, and cut after 40
// characters with "..." outside the quotes. Nil gives "" for a string, null for C text and nil for
// an object. A pointer such as 0x10, or an object whose class word is null, is shown as its own
// hex. A double spans two words, and after a fault only its raw bits are shown.
TEST(ValuePreview, EveryKindOfValue) {
    rt::initGlobalLock();
    rt::Str quoted("say \"hi\"\r\n\t\x01 \\");
    rt::Str long41("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO");
    rt::Str exactly40("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
    static const char cText[] = "plain C text";
    static uint32_t notAnObject[8] = {};  // word 1, the "class", is null
    const double half = 2.5;
    uint32_t halfWords[2];
    std::memcpy(halfWords, &half, 8);

    struct Case {
        char kind;
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {'i', static_cast<uint32_t>(-5), "-5"},
        {'u', 0xFFFFFFFFu, "4294967295"},
        {'s', 0, "\"\""},
        {'s', word(quoted.get()), "\"say \\\"hi\\\"\\r\\n\\t\\x01 \\\\\""},
        {'s', word(exactly40.get()), "\"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\""},
        {'s', word(long41.get()), "\"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\"..."},
        {'s', 0x10, "0x00000010"},
        {'c', word(cText), "\"plain C text\""},
        {'c', 0, "null"},
        {'c', 0x10, "0x00000010"},
        {'o', 0, "nil"},
        {'o', 0x10, "0x00000010"},
        {'o', word(notAnObject), nullptr},  // its own address in hex
        {'p', 0x1234, "0x00001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.value));
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", c.value);
        EXPECT_EQ(preview(c.kind, &c.value), c.expected ? c.expected : hex);
    }
    EXPECT_EQ(preview('d', halfWords), "2.5");
    EXPECT_EQ(preview('d', halfWords, nullptr, true), "double 0x4004000000000000");
}

// ObjectIds numbers objects in first-seen order, so the first object stays #1. Without a table, an
// object is named by class and hex address. After a fault, a known object keeps its id, while an
// unseen one gets the address form and no id, which is why the next normal preview gives it #3.
TEST(ValuePreview, ObjectsKeepTheirIdAndAfterAFaultAreOnlyLookedUp) {
    rt::initGlobalLock();
    ClassRecord* cls = rt::newClassRecord("Widget", 24);
    ObjectInstance* first = rt::newObject(cls);
    ObjectInstance* second = rt::newObject(cls);
    rt::ObjectIds ids;
    const uint32_t a = word(first), b = word(second);
    EXPECT_EQ(preview('o', &a, &ids), "Widget#1");
    EXPECT_EQ(preview('o', &b, &ids), "Widget#2");
    EXPECT_EQ(preview('o', &a, &ids), "Widget#1");
    EXPECT_EQ(preview('o', &a, nullptr), "Widget@" + std::string(preview('p', &a).c_str() + 2));

    ObjectInstance* third = rt::newObject(cls);
    const uint32_t c = word(third);
    EXPECT_EQ(preview('o', &b, &ids, true), "Widget#2");
    EXPECT_EQ(preview('o', &c, &ids, true), "Widget@" + std::string(preview('p', &c).c_str() + 2));
    EXPECT_EQ(preview('o', &c, &ids), "Widget#3") << "the look-up after a fault gave it no id";
    for (ObjectInstance* o : {first, second, third}) rt::unlockObject(o);
}

}  // namespace
