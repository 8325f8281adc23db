// Entry points of variants: boxing, unboxing (typeMismatchException for a
// type that does not convert) and inspection.
#include "library/variant.h"
#include "library/variant_entry_points.h"

namespace {

ObjectInstance* asObject(void* o) { return static_cast<ObjectInstance*>(o); }

// Turns a failed conversion into the runtime's TypeMismatch exception, so compiled code never sees
// the ok flag.
void check(bool ok) {
    if (!ok) rt::raiseBuiltinException(rt::BuiltinException::TypeMismatch);
}

}  // namespace

extern "C" {

void* intToVariant(int32_t v) { return rt::variantFromInt(v); }
void* doubleToVariant(double v) { return rt::variantFromDouble(v); }
void* stringToVariant(StringValue* v) { return rt::variantFromString(v); }
// A Boolean arrives in a 32-bit slot; its low byte is the value.
void* booleanToVariant(int32_t v) { return rt::variantFromBoolean((v & 0xFF) != 0); }
void* objectToVariant(void* v) { return rt::variantFromObject(asObject(v)); }
void* getNilVariant() { return rt::variantNil(); }

int32_t variantToInt(void* variant) {
    bool ok;
    int32_t v = rt::variantToInteger(asObject(variant), &ok);
    check(ok);
    return v;
}

double variantToDouble(void* variant) {
    bool ok;
    double v = rt::variantToNumber(asObject(variant), &ok);
    check(ok);
    return v;
}

int32_t variantToBoolean(void* variant) {
    bool ok;
    bool v = rt::variantToTruth(asObject(variant), &ok);
    check(ok);
    // Widens the truth value to the 32-bit word of 1 or 0 that compiled code uses for Booleans.
    return v ? 1 : 0;
}

StringValue* variantToString(void* variant) {
    bool ok;
    StringValue* v = rt::variantToText(asObject(variant), &ok);
    check(ok);
    return v;
}

void* variantToObject(void* variant) {
    bool ok;
    ObjectInstance* v = rt::variantToInstance(asObject(variant), &ok);
    check(ok);
    return v;
}

// Returns the raw type code, for example 8 for a string, or 0 for a nil reference.
int32_t VarType(void* variant) { return rt::variantType(asObject(variant)); }

// A string that holds digits is not numeric here; only Integer and Double types count.
int32_t IsNumeric(void* variant) {
    int32_t type = rt::variantType(asObject(variant));
    return type == rt::kVariantInteger || type == rt::kVariantDouble;
}

// A nil reference has type 0, not kVariantNil, so only a real nil variant gives 1.
int32_t IsNull(void* variant) { return rt::variantType(asObject(variant)) == rt::kVariantNil; }

}  // extern "C"
