// Entry points of the string-function family: thin wrappers over
// string_functions.h and number_text.h. None consumes the caller's references;
// string results carry a new reference.
#include "library/number_text.h"
#include "library/string_functions.h"

using rt::strView;

extern "C" {

// n reaches the byte-counting helper unchanged, so a count out of range gives empty or the whole
// string, never an error.
StringValue* StringLeft(StringValue* s, int n) { return rt::stringLeft(s, n); }
StringValue* StringRight(StringValue* s, int n) { return rt::stringRight(s, n); }
// A start below 1 reads as 1, so StringMid2(s, 0) gives the whole text.
StringValue* StringMid2(StringValue* s, int start) { return rt::stringMid(s, start); }
StringValue* StringMid3(StringValue* s, int start, int count) { return rt::stringMid(s, start, count); }
int StringLen(StringValue* s) { return rt::strLength(s); }
StringValue* StringLCase(StringValue* s) { return rt::stringLower(s); }
StringValue* StringUCase(StringValue* s) { return rt::stringUpper(s); }
// The search ignores case, and an empty find returns start - 1 without searching, e.g. start 5
// gives 4.
int StringInStr(int start, StringValue* s, StringValue* find) { return rt::stringInStr(start, strView(s), strView(find)); }
StringValue* StringStr(double value) { return rt::numberToText(value); }
double StringVal(StringValue* s) { return rt::textToNumber(strView(s)); }
// An empty string gives 0.
int StringAsc(StringValue* s) { return rt::stringAsc(s); }
// The code is cut to its low byte, so 321 and 65 give the same one-byte string, and code 0 gives a
// one-byte string, not an empty one.
StringValue* StringChr(int code) { return rt::stringChr(code); }
// Only the first case-insensitive match is replaced. An empty find or no match returns s itself
// with one more reference.
StringValue* StringReplace(StringValue* s, StringValue* find, StringValue* repl) {
    return rt::stringReplace(s, find, repl);
}
// Matches never overlap, and replacement text is never searched again. A result that would be
// empty or longer than INT32_MAX bytes comes back null.
StringValue* StringReplaceAll(StringValue* s, StringValue* find, StringValue* repl) {
    return rt::stringReplaceAll(s, find, repl);
}
StringValue* StringTitleCase(StringValue* s) { return rt::stringTitleCase(s); }
// Empty text has 0 fields and an empty delimiter gives 1. "a,,b" with "," counts 3, and "a,"
// counts 2 because the trailing delimiter ends an empty field.
int StringCountFields(StringValue* s, StringValue* delim) { return rt::stringCountFields(strView(s), strView(delim)); }
// n counts from 1, so "a,b,c" with "," and n 2 gives "b". An n below 1, an empty text or
// delimiter, or fewer than n fields give null.
StringValue* StringNthField(StringValue* s, StringValue* delim, int n) { return rt::stringNthField(s, delim, n); }
int StringStrCompare(StringValue* a, StringValue* b, int mode) { return rt::stringCompare(strView(a), strView(b), mode); }
StringValue* StringFormat(double value, StringValue* pattern) { return rt::formatNumber(value, strView(pattern)); }

// Counts double-byte characters; outside double-byte mode it gives the same as StringLen.
int StringDBCSLen(StringValue* s) { return rt::dbcsLen(s); }
StringValue* StringDBCSLeft(StringValue* s, int n) { return rt::dbcsLeft(s, n); }
StringValue* StringDBCSRight(StringValue* s, int n) { return rt::dbcsRight(s, n); }
StringValue* StringDBCSMid2(StringValue* s, int start) { return rt::dbcsMid(s, start); }
StringValue* StringDBCSMid3(StringValue* s, int start, int count) { return rt::dbcsMid(s, start, count); }
int StringDBCSInStr(int start, StringValue* s, StringValue* find) {
    return rt::dbcsInStr(start, strView(s), strView(find));
}
int StringDBCSAsc(StringValue* s) { return rt::dbcsAsc(s); }
StringValue* StringDBCSChr(int code) { return rt::dbcsChr(code); }

// Views valid while the caller holds the string.
const char* StringGetCString(StringValue* s) { return rt::strCView(s); }
const unsigned char* StringGetPString(StringValue* s) { return rt::strPascalView(s); }

// Listed with the numbers but working on text.
StringValue* runTrim(StringValue* s) { return rt::stringTrim(s); }
// An all-blank text gives null rather than a string.
StringValue* runLTrim(StringValue* s) { return rt::stringTrimLeft(s); }
StringValue* runRTrim(StringValue* s) { return rt::stringTrimRight(s); }

}  // extern "C"
