// Left, right and middle parts, character codes: byte-counting forms.
#include "library/string_functions.h"

namespace rt {

StringValue* stringLeft(StringValue* s, int n) { return strLeft(s, n); }
StringValue* stringRight(StringValue* s, int n) { return strRight(s, n); }

// Compiled code passes start >= 1; a smaller start is read as 1 so that
// nothing before the text is ever touched.
StringValue* stringMid(StringValue* s, int start) { return strFrom(s, start < 1 ? 0 : start - 1); }

StringValue* stringMid(StringValue* s, int start, int count) {
    return strPart(s, start < 1 ? 0 : start - 1, count);
}

int stringAsc(StringValue* s) { return strLength(s) ? s->buffer[1] : 0; }

StringValue* stringChr(int code) {
    uint8_t byte = static_cast<uint8_t>(code);  // a zero byte too: never the empty string
    return strMake(&byte, 1);
}

}  // namespace rt
