// Text <-> value conversions of the engine: SQL literals and inserted text
// become typed values; values become the text that cursors hand out.
#pragma once

#include <string>

#include "database/record_codec.h"

namespace rt::db {

// Leading blanks, an optional sign, then digits; stops at the first other byte.
int32_t textToInteger(std::string_view text);
// The runtime's Val: radix text ("&h", "&o", "&b") or a decimal number; 0 when there is none.
double textToNumber(std::string_view text);
// Splits on sep into exactly count fields (or minCount..count); missing fields are 0.
bool splitParts(std::string_view text, char sep, int minCount, int count, int parts[3]);
// Number text of a float or double value.
std::string numberText(double value);
// The string value a cursor shows for a value (NULL shows as the empty text).
std::string valueText(const Value& v);
// Case-folded byte comparison through the name upper-casing table: -1, 0, 1.
int foldedCompare(std::string_view a, std::string_view b);

}  // namespace rt::db
