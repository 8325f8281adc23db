// Intrinsic type descriptors: the types of built-in properties and parameters
// that are not classes. Values travel as one 32-bit word (a string value pointer
// for String); Single and Double have no text conversion.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/class_record.h"
#include "object/string_value.h"


namespace rt {

extern TypeDescriptor kStringType;
extern TypeDescriptor kIntegerType;
extern TypeDescriptor kBooleanType;
extern TypeDescriptor kSingleType;
extern TypeDescriptor kDoubleType;
extern TypeDescriptor kFormType;
extern TypeDescriptor kColorType;

// The descriptor with that name (name equality), or null.
TypeDescriptor* findIntrinsicType(std::string_view name);

// Integer from text: a leading "-" negates; every decimal digit is taken in
// order and every other character skipped ("1a2" gives 12).
int32_t integerFromText(std::string_view text);

}  // namespace rt
