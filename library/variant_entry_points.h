// Entry points of variants and collections, as compiled code calls them.
// Booleans travel as 32-bit words.
#pragma once

#include <cstdint>

#include "object/string_value.h"

extern "C" {
// The boxing functions return a new variant with one reference for the caller.
void* intToVariant(int32_t v);
void* doubleToVariant(double v);
void* stringToVariant(StringValue* v);
void* booleanToVariant(int32_t v);
void* objectToVariant(void* v);
void* getNilVariant();
// The unboxing functions raise TypeMismatch when the held type cannot convert.
int32_t variantToInt(void* variant);
double variantToDouble(void* variant);
int32_t variantToBoolean(void* variant);
StringValue* variantToString(void* variant);
void* variantToObject(void* variant);
// Inspection functions return type codes or 32-bit truth words and raise nothing.
int32_t VarType(void* variant);
int32_t IsNumeric(void* variant);
int32_t IsNull(void* variant);

// Collection functions take the collection as an untyped pointer, with positions as int32 indices
// and keys as string values.
int32_t collectionCount(void* c);
void collectionAdd(void* c, void* value, StringValue* key);
void* collectionIdxItem(void* c, int32_t index);
void* collectionItem(void* c, StringValue* key);
void collectionIdxRemove(void* c, int32_t index);
void collectionKeyRemove(void* c, StringValue* key);
}
