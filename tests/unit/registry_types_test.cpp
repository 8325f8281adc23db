// Intrinsic type descriptors and the generic field accessors.
#include <gtest/gtest.h>

#include <cstring>

#include "object/field_accessors.h"
#include "object/memory.h"
#include "object/type_descriptors.h"

namespace {

// fromText seeds the output with 12345, so a conversion that reports success but writes nothing
// shows up. toText's result is adopted so that its reference is dropped.
struct RegistryTypesTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), true);
        (void)ready;
    }
    static int32_t fromText(const TypeDescriptor& t, const char* text) {
        rt::Str s(text);
        int32_t value = 12345;
        EXPECT_NE(t.fromText(s.get(), &value), 0) << text;
        return value;
    }
    static std::string toText(const TypeDescriptor& t, int32_t value) {
        rt::Str s = rt::Str::adopt(t.toText(value));
        return std::string(s.view());
    }
};

// Only the exact word True, in any letter case, converts to 1. Any other text, even True with a
// trailing space, still succeeds but yields 0. On output, any non-zero value prints as True.
TEST_F(RegistryTypesTest, BooleanIsTrueOnlyForTheWordTrueInAnyCase) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {{"True", 1}, {"TRUE", 1}, {"true", 1}, {"False", 0}, {"yes", 0}, {"1", 0}, {"", 0}, {"True ", 0}};
    for (const auto& c : cases) EXPECT_EQ(fromText(rt::kBooleanType, c.text), c.value) << c.text;
    EXPECT_EQ(toText(rt::kBooleanType, 1), "True");
    EXPECT_EQ(toText(rt::kBooleanType, 7), "True");
    EXPECT_EQ(toText(rt::kBooleanType, 0), "False");
}

// Every digit anywhere in the text is appended, and only a leading minus counts: 5-3 gives 53 and
// 1a2 gives 12. 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits. Color parses the same way as
// Integer.
TEST_F(RegistryTypesTest, IntegerTakesEveryDigitAndALeadingMinus) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {{"1a2", 12}, {"-15", -15}, {"5-3", 53}, {"", 0}, {"abc", 0}, {" 42 ", 42},
                          {"-", 0}, {"+7", 7}, {"4294967297", 1}};  // wraps rather than failing
    for (const auto& c : cases) {
        EXPECT_EQ(fromText(rt::kIntegerType, c.text), c.value) << c.text;
        EXPECT_EQ(fromText(rt::kColorType, c.text), c.value) << c.text;
    }
    EXPECT_EQ(toText(rt::kIntegerType, -7), "-7");
    EXPECT_EQ(toText(rt::kColorType, 16711680), "16711680");
}

// Lookup by name ignores case, as integer shows. A type converts only if it has both text
// routines, and holds references only if it has both reference routines, which here only String
// has.
TEST_F(RegistryTypesTest, DescriptorsByNameAndWhichConvert) {
    struct Case { const char* name; const TypeDescriptor* type; bool converts; bool references; };
    const Case cases[] = {
        {"String", &rt::kStringType, true, true},   {"integer", &rt::kIntegerType, true, false},
        {"Boolean", &rt::kBooleanType, true, false}, {"Single", &rt::kSingleType, false, false},
        {"Double", &rt::kDoubleType, false, false},  {"Form", &rt::kFormType, false, false},
        {"Color", &rt::kColorType, true, false},     {"Window", nullptr, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::findIntrinsicType(c.name), c.type) << c.name;
        if (!c.type) continue;
        EXPECT_EQ(c.type->kind, 0);
        EXPECT_EQ(c.type->toText != nullptr && c.type->fromText != nullptr, c.converts) << c.name;
        EXPECT_EQ(c.type->addReference != nullptr && c.type->dropReference != nullptr, c.references) << c.name;
    }
}

// s holds the first reference. fromText stores the same string as the value and adds one (2), and
// toText returns it again with another (3). strUnlock and dropReference then bring the count back
// to 1.
TEST_F(RegistryTypesTest, StringValuesConvertToThemselvesWithTheirOwnReference) {
    rt::Str s("abc");
    int32_t value = 0;
    ASSERT_NE(rt::kStringType.fromText(s.get(), &value), 0);
    EXPECT_EQ(reinterpret_cast<StringValue*>(value), s.get());
    EXPECT_EQ(s.get()->refCount, 2);
    StringValue* text = rt::kStringType.toText(value);
    EXPECT_EQ(text, s.get());
    EXPECT_EQ(s.get()->refCount, 3);
    rt::strUnlock(text);
    rt::kStringType.dropReference(value);
    EXPECT_EQ(s.get()->refCount, 1);
}

// The buffer is filled with 0xAA so that writes outside the field show: byte 4, before offset 5,
// and the byte just past the width must stay untouched. 0x18000 keeps its low 16 bits, 0x8000,
// read as -32768; 0x180 keeps 0x80, read as -128.
TEST_F(RegistryTypesTest, FieldAccessorsSignExtendAndStoreOnlyTheirWidth) {
    struct Case {
        int32_t (*get)(void*, int32_t);
        void (*set)(void*, int32_t, int32_t);
        int width;
        int32_t stored, readBack;
    };
    const Case cases[] = {
        {intFieldGetter, intFieldSetter, 4, -2, -2},
        {shortFieldGetter, shortFieldSetter, 2, 0x18000, -32768},
        {shortFieldGetter, shortFieldSetter, 2, 0x7FFF, 0x7FFF},
        {byteFieldGetter, byteFieldSetter, 1, 0x180, -128},
        {byteFieldGetter, byteFieldSetter, 1, 1, 1},
    };
    for (const auto& c : cases) {
        uint8_t object[16];
        std::memset(object, 0xAA, sizeof object);
        c.set(object, 5, c.stored);  // unaligned offsets are fine
        EXPECT_EQ(c.get(object, 5), c.readBack) << c.width << " " << c.stored;
        EXPECT_EQ(object[4], 0xAA);
        EXPECT_EQ(object[5 + c.width], 0xAA) << c.width;
    }
    // With a null instance the getter reads as 0 instead of touching memory.
    EXPECT_EQ(intFieldGetter(nullptr, 24), 0);
    intFieldSetter(nullptr, 24, 1);  // ignored
}

}  // namespace
