/*
 * Gives the intrinsic type descriptors routines that turn a 32-bit value word into a string value
 * and parse text back into a word. For String only, there are also routines that add or drop a
 * reference on the string the word holds. Integer and Color share the decimal conversions, and
 * Boolean uses "True" and "False". Single, Double and Form have no routines. findIntrinsicType
 * looks a descriptor up by name equality.
 */
#include "object/type_descriptors.h"

namespace rt {
namespace {

// The word is the string value's pointer itself. The text handed out takes its own reference, so
// dropping it leaves the stored value alive.
StringValue* stringToText(int32_t value) {
    auto* s = reinterpret_cast<StringValue*>(static_cast<intptr_t>(value));
    strLock(s);
    return s;
}

// The result carries its own reference, as every string value handed out does.
int32_t stringFromText(StringValue* text, int32_t* value) {
    strLock(text);
    *value = static_cast<int32_t>(reinterpret_cast<intptr_t>(text));
    return 1;
}

void stringDrop(int32_t value) { strUnlock(reinterpret_cast<StringValue*>(static_cast<intptr_t>(value))); }
void stringAdd(int32_t value) { strLock(reinterpret_cast<StringValue*>(static_cast<intptr_t>(value))); }

StringValue* integerToText(int32_t value) { return strDecimal(value); }

int32_t integerFromTextRoutine(StringValue* text, int32_t* value) {
    *value = integerFromText(strView(text));
    return 1;
}

StringValue* booleanToText(int32_t value) { return strFromC(value ? "True" : "False"); }

// Name equality folds case, so "true" gives 1. Any other text, nil included, gives 0, and the
// routine reports success either way.
int32_t booleanFromText(StringValue* text, int32_t* value) {
    *value = nameEqual(strView(text), "True") ? 1 : 0;
    return 1;
}

}  // namespace

int32_t integerFromText(std::string_view text) {
    // Unsigned arithmetic: a long run of digits wraps instead of overflowing.
    uint32_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + static_cast<uint32_t>(c - '0');
    // Example: "-12" gathers 12 from its digits and then negates it to -12. A "-" anywhere but
    // first is skipped like any other non-digit.
    if (!text.empty() && text[0] == '-') value = 0u - value;
    return static_cast<int32_t>(value);
}

TypeDescriptor kStringType = {0, "String", stringToText, stringFromText, stringDrop, stringAdd};
TypeDescriptor kIntegerType = {0, "Integer", integerToText, integerFromTextRoutine, nullptr, nullptr};
TypeDescriptor kBooleanType = {0, "Boolean", booleanToText, booleanFromText, nullptr, nullptr};
TypeDescriptor kSingleType = {0, "Single", nullptr, nullptr, nullptr, nullptr};
TypeDescriptor kDoubleType = {0, "Double", nullptr, nullptr, nullptr, nullptr};
TypeDescriptor kFormType = {0, "Form", nullptr, nullptr, nullptr, nullptr};
TypeDescriptor kColorType = {0, "Color", integerToText, integerFromTextRoutine, nullptr, nullptr};

TypeDescriptor* findIntrinsicType(std::string_view name) {
    static TypeDescriptor* const all[] = {&kStringType, &kIntegerType, &kBooleanType, &kSingleType,
                                          &kDoubleType, &kFormType,    &kColorType};
    for (TypeDescriptor* t : all)
        if (nameEqual(name, t->name)) return t;
    return nullptr;
}

}  // namespace rt
