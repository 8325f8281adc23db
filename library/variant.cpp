/*
 * Builds variant objects of the built-in "Variant" class and converts them back. Each variant
 * stores an int32 type code and an 8-byte value slot at the offsets given by the variant layout,
 * reached only through typeField, valueField and valueAs. The makers lock a held string or object
 * so that the variant owns a reference, which variantDestructor drops. Every conversion sets *ok
 * and returns a neutral value with ok false for types it cannot convert, so callers choose how to
 * report the mismatch.
 */
#include "library/variant.h"

#include <cmath>
#include <cstring>
#include <string>

#include "library/number_text.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

namespace rt {
namespace {

namespace L = layout::variant;

// Both accessors add the layout offset to the object's base address; valueField casts away const
// so that valueAs can read from a const variant.
int32_t& typeField(ObjectInstance* v) { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(v) + L::Type); }
uint8_t* valueField(const ObjectInstance* v) {
    return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(v)) + L::Value;
}

// Reads through memcpy rather than a pointer cast, so the slot is read whatever its alignment; T
// must fit in the 8-byte slot that makeVariant clears.
template <typename T>
T valueAs(const ObjectInstance* v) {
    T out;
    std::memcpy(&out, valueField(v), sizeof(T));
    return out;
}

ObjectInstance* makeVariant(int32_t type, const void* value, size_t size) {
    ObjectInstance* v = newObject(readyBuiltInClass("Variant"));
    typeField(v) = type;
    // Clearing all 8 bytes first means a 4-byte payload leaves the upper half zero, and a nil
    // variant's slot is all zero.
    std::memset(valueField(v), 0, 8);
    std::memcpy(valueField(v), value, size);
    return v;
}

// Double to 32-bit integer, toward zero; out of range and NaN give 0x80000000
// as the compiled code's own conversion does.
int32_t truncateToInt(double d) {
    // The bounds are exclusive, so -2147483648.9 still truncates to INT32_MIN and 2147483647.9 to
    // INT32_MAX, while 2147483648.0 falls outside.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Folds only the ASCII letters a to z, so "TRUE" matches "true" while any other byte must match
// exactly.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

}  // namespace

ClassRecord* readyBuiltInClass(const char* name) {
    // Builds the whole built-in class table on the first call only, then looks the class up by
    // name.
    if (!builtInClassesBuilt()) buildBuiltInClasses();
    return builtInClass(name);
}

ObjectInstance* variantFromInt(int32_t v) { return makeVariant(kVariantInteger, &v, 4); }
ObjectInstance* variantFromDouble(double v) { return makeVariant(kVariantDouble, &v, 8); }
ObjectInstance* variantFromString(StringValue* v) {
    // This lock is the variant's own reference, which variantDestructor releases.
    strLock(v);
    return makeVariant(kVariantString, &v, 4);
}
ObjectInstance* variantFromBoolean(bool v) {
    int32_t word = v ? 1 : 0;
    return makeVariant(kVariantBoolean, &word, 4);
}
ObjectInstance* variantFromObject(ObjectInstance* v) {
    lockObject(v);
    return makeVariant(kVariantObject, &v, 4);
}
ObjectInstance* variantNil() { return makeVariant(kVariantNil, nullptr, 0); }

int32_t variantType(const ObjectInstance* variant) {
    return variant ? *reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(variant) + L::Type) : 0;
}

int32_t variantToInteger(const ObjectInstance* variant, bool* ok) {
    *ok = true;
    // Nil, object and any other type fall out of the switch with ok false. A string is parsed by
    // textToNumber and then truncated, so "3.9" gives 3.
    switch (variantType(variant)) {
    case kVariantInteger: return valueAs<int32_t>(variant);
    case kVariantDouble: return truncateToInt(valueAs<double>(variant));
    case kVariantString: return truncateToInt(textToNumber(strView(valueAs<StringValue*>(variant))));
    case kVariantBoolean: return valueAs<int32_t>(variant) ? 1 : 0;
    }
    *ok = false;
    return 0;
}

double variantToNumber(const ObjectInstance* variant, bool* ok) {
    *ok = true;
    switch (variantType(variant)) {
    case kVariantInteger: return valueAs<int32_t>(variant);
    case kVariantDouble: return valueAs<double>(variant);
    case kVariantString: return textToNumber(strView(valueAs<StringValue*>(variant)));
    case kVariantBoolean: return valueAs<int32_t>(variant) ? 1.0 : 0.0;
    }
    *ok = false;
    return 0;
}

bool variantToTruth(const ObjectInstance* variant, bool* ok) {
    *ok = true;
    switch (variantType(variant)) {
    case kVariantInteger: return valueAs<int32_t>(variant) != 0;
    case kVariantDouble: return valueAs<double>(variant) != 0.0;
    case kVariantString: {
        std::string_view text = strView(valueAs<StringValue*>(variant));
        // Only "true" in any letter case and exactly "1" count as true; "yes", "2" or " 1" give
        // false, still with ok true.
        return asciiEqualNoCase(text, "true") || text == "1";
    }
    case kVariantBoolean: return valueAs<int32_t>(variant) != 0;
    }
    *ok = false;
    return false;
}

StringValue* variantToText(const ObjectInstance* variant, bool* ok) {
    *ok = true;
    switch (variantType(variant)) {
    case kVariantInteger: return strDecimal(valueAs<int32_t>(variant));
    case kVariantDouble: return numberToText(valueAs<double>(variant));
    case kVariantString: {
        StringValue* s = valueAs<StringValue*>(variant);
        // The held string is returned with one more lock, so the caller's reference outlives the
        // variant's.
        strLock(s);
        return s;
    }
    case kVariantBoolean: return strFromC(valueAs<int32_t>(variant) ? "True" : "False");
    }
    *ok = false;
    return nullptr;
}

ObjectInstance* variantToInstance(const ObjectInstance* variant, bool* ok) {
    *ok = variantType(variant) == kVariantObject;
    if (!*ok) return nullptr;
    ObjectInstance* o = valueAs<ObjectInstance*>(variant);
    lockObject(o);
    return o;
}

void variantDestructor(ObjectInstance* variant, ClassRecord*) {
    int32_t& type = typeField(variant);
    if (type == kVariantString) strUnlock(valueAs<StringValue*>(variant));
    else if (type == kVariantObject) unlockObject(valueAs<ObjectInstance*>(variant));
    // Resetting the type to nil means a second run of the destructor releases nothing.
    type = kVariantNil;
}

}  // namespace rt
