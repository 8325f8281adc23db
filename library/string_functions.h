// The language's string functions, as plain functions over string values.
//
// Positions are 1-based. Plain forms count bytes; the DBCS forms count
// characters of the ANSI code page's double-byte set and behave exactly as
// their plain twins outside double-byte mode. Arguments are borrowed; every
// returned StringValue* carries a new reference, and where the result equals
// an argument it is that argument with one more reference. Out-of-range counts,
// starts and field numbers give empty, 0 or the whole argument, never an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/string_value.h"

namespace rt {

// ---- parts, codes and lengths (string_parts.cpp) ----
StringValue* stringLeft(StringValue* s, int n);
StringValue* stringRight(StringValue* s, int n);
StringValue* stringMid(StringValue* s, int start);             // a start below 1 counts as 1
StringValue* stringMid(StringValue* s, int start, int count);  // a start below 1 counts as 1
int stringAsc(StringValue* s);
StringValue* stringChr(int code);

// ---- search and replacement (string_search.cpp) ----
// Byte position of the first case-insensitive match at or after start, or 0;
// an empty find gives start - 1 without searching.
int stringInStr(int start, std::string_view s, std::string_view find);
StringValue* stringReplace(StringValue* s, StringValue* find, StringValue* repl);
StringValue* stringReplaceAll(StringValue* s, StringValue* find, StringValue* repl);

// ---- fields (string_fields.cpp) ----
int stringCountFields(std::string_view s, std::string_view delim);
StringValue* stringNthField(StringValue* s, StringValue* delim, int n);

// ---- case and comparison (string_case.cpp) ----
StringValue* stringUpper(StringValue* s);
StringValue* stringLower(StringValue* s);
StringValue* stringTitleCase(StringValue* s);
// Mode 0 compares unsigned bytes; any other mode the user's locale. -1, 0 or 1.
int stringCompare(std::string_view a, std::string_view b, int mode);

// ---- blanks (string_trim.cpp) ----
StringValue* stringTrimLeft(StringValue* s);
StringValue* stringTrimRight(StringValue* s);
StringValue* stringTrim(StringValue* s);

// ---- double-byte forms (dbcs_strings.cpp) ----
// Byte position of character k (k <= 0 gives 0); past the end for short text.
int64_t dbcsBytePosition(std::string_view s, int64_t k);
// Position of the last byte of character k (k <= 0 gives 0); past the end for short text.
int64_t dbcsByteCount(std::string_view s, int64_t k);
int dbcsCharacterCount(std::string_view s);
StringValue* dbcsLeft(StringValue* s, int n);
StringValue* dbcsRight(StringValue* s, int n);
StringValue* dbcsMid(StringValue* s, int start);
StringValue* dbcsMid(StringValue* s, int start, int count);
int dbcsLen(StringValue* s);
int dbcsAsc(StringValue* s);
StringValue* dbcsChr(int code);
int dbcsInStr(int start, std::string_view s, std::string_view find);

}  // namespace rt
