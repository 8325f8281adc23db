// Variants: runtime objects holding one value of a dynamic type, and the
// conversions out of them. A held string or object carries the variant's own
// reference, dropped by the class's destructor.
//
// The conversions report a type mismatch through their ok flag; the entry
// points raise typeMismatchException for it.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

enum VariantType : int32_t {
    kVariantNil = 1,
    kVariantInteger = 2,
    kVariantDouble = 5,
    kVariantString = 8,
    kVariantBoolean = 11,
    kVariantObject = 13,
};

// New variants with one reference for the caller; strings and objects are retained.
ObjectInstance* variantFromInt(int32_t v);
ObjectInstance* variantFromDouble(double v);
ObjectInstance* variantFromString(StringValue* v);
ObjectInstance* variantFromBoolean(bool v);
ObjectInstance* variantFromObject(ObjectInstance* v);
ObjectInstance* variantNil();

// 0 for a nil reference.
int32_t variantType(const ObjectInstance* variant);

int32_t variantToInteger(const ObjectInstance* variant, bool* ok);
double variantToNumber(const ObjectInstance* variant, bool* ok);
bool variantToTruth(const ObjectInstance* variant, bool* ok);
// A new reference for the caller.
StringValue* variantToText(const ObjectInstance* variant, bool* ok);
// The object with one more reference.
ObjectInstance* variantToInstance(const ObjectInstance* variant, bool* ok);

// The class's destructor (named "variantDestructor" in the class table).
void variantDestructor(ObjectInstance* variant, ClassRecord* cls);

// The built-in class record, built on first need.
ClassRecord* readyBuiltInClass(const char* name);

}  // namespace rt
