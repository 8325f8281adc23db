// The list of installed fonts: the face names that EnumFontsA gives for the
// screen device context, in enumeration order with duplicates kept. Built on
// first use and kept for the life of the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "object/string_value.h"

namespace rt {

const std::vector<std::string>& fontList();

}  // namespace rt

extern "C" {
int32_t getFontCount(void);
// An index outside the list raises OutOfBoundsException.
StringValue* getFontName(int32_t index);
}
