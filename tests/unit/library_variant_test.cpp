// Variants through their entry points: the conversion matrix, inspection,
// type mismatches and the references a variant holds.
#include <cmath>
#include <string>

#include "library/variant_entry_points.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

struct VariantTest : LibraryTest {};

// Takes ownership of the string a conversion returns, so its reference is released when owned goes
// out of scope, after the text has been copied into the std::string.
std::string text(StringValue* s) {
    rt::Str owned = rt::Str::adopt(s);
    return std::string(owned.view());
}

// The Str holds its reference only until this function returns. stringToVariant adds a reference
// of its own (StringsAreRetainedAndReleased sees the count go from 1 to 2), so the variant keeps
// the string alive after that.
void* stringVariant(const char* s) {
    rt::Str value(s);
    return stringToVariant(value.get());
}

TEST_F(VariantTest, ConversionMatrix) {
    // Each case pairs a maker of a fresh variant with what every scalar conversion must yield.
    // Because make is a plain function pointer, the lambdas in the table must not capture.
    struct Case {
        const char* what;
        void* (*make)();
        int asInt;
        double asDouble;
        bool asBoolean;
        const char* asString;
    };
    // Some expectations traced: a double loses its fraction when made an int (-2.7 gives -2, 2.5
    // gives 2), and 1e10, outside the int range, yields INT32_MIN. A string is read from its
    // leading number, so "12.9abc" gives 12 and 12.9, " -3.9e1x" skips the space and applies the
    // exponent to give -39, and "&hFF" gives 255. A boolean made from 0x200 reads as False, so not
    // every nonzero word counts as true.
    const Case cases[] = {
        {"integer -5", [] { return intToVariant(-5); }, -5, -5.0, true, "-5"},
        {"integer 0", [] { return intToVariant(0); }, 0, 0.0, false, "0"},
        {"double -2.7", [] { return doubleToVariant(-2.7); }, -2, -2.7, true, "-2.7"},
        {"double 2.5", [] { return doubleToVariant(2.5); }, 2, 2.5, true, "2.5"},
        {"double 0.5", [] { return doubleToVariant(0.5); }, 0, 0.5, true, "0.5"},
        {"double 12345678", [] { return doubleToVariant(12345678); }, 12345678, 12345678, true, "1.234568e+07"},
        {"double 1e10", [] { return doubleToVariant(1e10); }, INT32_MIN, 1e10, true, "1e+10"},
        {"double -0.0", [] { return doubleToVariant(-0.0); }, 0, -0.0, false, "0"},
        {"string '12.9abc'", [] { return stringVariant("12.9abc"); }, 12, 12.9, false, "12.9abc"},
        {"string 'TRUE'", [] { return stringVariant("TRUE"); }, 0, 0, true, "TRUE"},
        {"string 'yes'", [] { return stringVariant("yes"); }, 0, 0, false, "yes"},
        {"string '1'", [] { return stringVariant("1"); }, 1, 1, true, "1"},
        {"string '&hFF'", [] { return stringVariant("&hFF"); }, 255, 255, false, "&hFF"},
        {"string ' -3.9e1x'", [] { return stringVariant(" -3.9e1x"); }, -39, -39, false, " -3.9e1x"},
        {"empty string", [] { return stringToVariant(nullptr); }, 0, 0, false, ""},
        {"boolean true", [] { return booleanToVariant(1); }, 1, 1.0, true, "True"},
        {"boolean false", [] { return booleanToVariant(0); }, 0, 0.0, false, "False"},
        {"boolean from a word with high bits", [] { return booleanToVariant(0x200); }, 0, 0.0, false, "False"},
    };
    for (const Case& c : cases) {
        void* v = c.make();
        // For every case, all four scalar conversions must pass without a type mismatch, while the
        // object conversion below must raise one.
        EXPECT_FALSE(raisesTypeMismatch([&] {
            EXPECT_EQ(variantToInt(v), c.asInt) << c.what;
            EXPECT_EQ(variantToDouble(v), c.asDouble) << c.what;
            EXPECT_EQ(variantToBoolean(v), c.asBoolean ? 1 : 0) << c.what;
            EXPECT_EQ(text(variantToString(v)), c.asString) << c.what;
        })) << c.what;
        EXPECT_TRUE(raisesTypeMismatch([&] { variantToObject(v); })) << c.what;
        // A variant is an object instance, so this drops the reference the maker returned.
        RuntimeUnlockObject(static_cast<ObjectInstance*>(v));
    }
}

TEST_F(VariantTest, NilAndObjectVariantsOnlyConvertToObjects) {
    ObjectInstance* payload = rt::newObject(objtest::makeClass("VariantPayload"));
    void* holding = objectToVariant(payload);
    void* nilVariant = getNilVariant();
    // Two references here: the one newObject returned and the one the variant took.
    EXPECT_EQ(payload->refCount, 2);
    // A plain null pointer behaves like the nil variant here, and both behave like an object
    // variant: each scalar conversion raises a type mismatch.
    for (void* v : {holding, nilVariant, static_cast<void*>(nullptr)}) {
        EXPECT_TRUE(raisesTypeMismatch([&] { variantToInt(v); }));
        EXPECT_TRUE(raisesTypeMismatch([&] { variantToDouble(v); }));
        EXPECT_TRUE(raisesTypeMismatch([&] { variantToBoolean(v); }));
        EXPECT_TRUE(raisesTypeMismatch([&] { variantToString(v); }));
    }
    EXPECT_TRUE(raisesTypeMismatch([&] { variantToObject(nilVariant); }));
    // Converting back hands out the very object with one more reference, giving 3, which the
    // unlock after the check gives back.
    void* out = variantToObject(holding);
    EXPECT_EQ(out, payload);
    EXPECT_EQ(payload->refCount, 3);
    rt::unlockObject(payload);
    RuntimeUnlockObject(static_cast<ObjectInstance*>(holding));
    EXPECT_EQ(payload->refCount, 1) << "the variant's destructor releases its object";
    RuntimeUnlockObject(static_cast<ObjectInstance*>(nilVariant));
    rt::unlockObject(payload);
}

TEST_F(VariantTest, StringsAreRetainedAndReleased) {
    StringValue* s = rt::strFromC("held");
    void* v = stringToVariant(s);
    // The variant took its own reference to s rather than a copy of the text.
    EXPECT_EQ(s->refCount, 2);
    StringValue* out = variantToString(v);
    EXPECT_EQ(out, s) << "the same string, retained";
    // variantToString returns the variant's own string with a new reference, not a new string.
    EXPECT_EQ(s->refCount, 3);
    rt::strUnlock(out);
    RuntimeUnlockObject(static_cast<ObjectInstance*>(v));
    EXPECT_EQ(s->refCount, 1);
    rt::strUnlock(s);
}

TEST_F(VariantTest, Inspection) {
    // The expected type codes are what VarType reports in this runtime. A null pointer gives 0 and
    // is neither numeric nor null. Only the nil variant counts as null, and only the integer and
    // double variants count as numeric.
    struct Case { const char* what; void* v; int type; bool numeric; bool null; };
    const Case cases[] = {
        {"nil reference", nullptr, 0, false, false},
        {"nil variant", getNilVariant(), 1, false, true},
        {"integer", intToVariant(3), 2, true, false},
        {"double", doubleToVariant(3), 5, true, false},
        {"string", stringVariant("3"), 8, false, false},
        {"boolean", booleanToVariant(1), 11, false, false},
        {"object", objectToVariant(nullptr), 13, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarType(c.v), c.type) << c.what;
        EXPECT_EQ(IsNumeric(c.v), c.numeric ? 1 : 0) << c.what;
        EXPECT_EQ(IsNull(c.v), c.null ? 1 : 0) << c.what;
        // Every real variant, whatever it holds, is an instance of the built-in Variant class. The
        // null reference is skipped because it has no class to read.
        if (c.v) {
            EXPECT_EQ(static_cast<ObjectInstance*>(c.v)->cls, rt::builtInClass("Variant")) << c.what;
        }
        RuntimeUnlockObject(static_cast<ObjectInstance*>(c.v));
    }
}

}  // namespace
