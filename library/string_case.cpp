// Case conversion, title case and comparison: these follow the user's locale
// through the Win32 calls (unlike number text, which never does).
#include <windows.h>

#include <algorithm>

#include "library/character_tables.h"
#include "library/string_functions.h"

namespace rt {
namespace {

StringValue* convertedCopy(StringValue* s, void (*convert)(char*, int)) {
    int len = strLength(s);
    if (len == 0) return nullptr;
    StringValue* r = strMake(s->buffer + 1, len);
    convert(reinterpret_cast<char*>(r->buffer + 1), len);
    return r;
}

int compareResult(int win32Result) {
    switch (win32Result) {
        case CSTR_LESS_THAN: return -1;
        case CSTR_GREATER_THAN: return 1;
        default: return 0;  // equal, or the call failed
    }
}

}  // namespace

StringValue* stringUpper(StringValue* s) { return convertedCopy(s, upperInPlace); }
StringValue* stringLower(StringValue* s) { return convertedCopy(s, lowerInPlace); }

StringValue* stringTitleCase(StringValue* s) {
    int len = strLength(s);
    if (len == 0) return nullptr;
    const CharacterTables& tables = characterTables();
    StringValue* r = strMake(s->buffer + 1, len);
    char* text = reinterpret_cast<char*>(r->buffer + 1);
    bool wordStart = true;
    for (int i = 0; i < len;) {
        int width = 1;
        if (tables.isLead(static_cast<uint8_t>(text[i]))) {
            if (i + 1 >= len) break;  // a lead byte standing alone at the end stays as it is
            width = 2;
        }
        uint16_t type = characterClass(text + i, width);
        if (type & (C1_SPACE | C1_BLANK)) {
            wordStart = true;
        } else if (wordStart) {
            wordStart = false;
            if (!(type & C1_UPPER)) upperInPlace(text + i, width);
        } else if (type & C1_UPPER) {
            lowerInPlace(text + i, width);
        }
        i += width;
    }
    return r;
}

int stringCompare(std::string_view a, std::string_view b, int mode) {
    if (mode != 0) {
        // The empty string has no bytes, but the call wants a pointer all the same.
        const char* pa = a.empty() ? "" : a.data();
        const char* pb = b.empty() ? "" : b.data();
        return compareResult(
            CompareStringA(LOCALE_USER_DEFAULT, 0, pa, static_cast<int>(a.size()), pb, static_cast<int>(b.size())));
    }
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace rt
