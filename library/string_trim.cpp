// Removing blanks at either end. Outside double-byte mode a blank is a byte of
// the blank table (space or blank class); in double-byte mode a blank is a
// character of the space class, judged on whole characters.
#include <windows.h>

#include "library/character_tables.h"
#include "library/string_functions.h"

namespace rt {
namespace {

// Width in bytes of the character at i (a lead byte at the very end counts as one).
int characterWidth(const CharacterTables& t, std::string_view s, size_t i) {
    return t.isLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

bool isDoubleByteBlank(std::string_view s, size_t i, int width) {
    return (characterClass(s.data() + i, width) & C1_SPACE) != 0;
}

// 0-based [begin, end) of the text without leading or trailing blanks.
size_t firstKept(const CharacterTables& t, std::string_view s) {
    size_t i = 0;
    if (!t.doubleByte) {
        while (i < s.size() && t.blank[static_cast<uint8_t>(s[i])]) ++i;
        return i;
    }
    while (i < s.size()) {
        int w = characterWidth(t, s, i);
        if (!isDoubleByteBlank(s, i, w)) break;
        i += w;
    }
    return i;
}

size_t endKept(const CharacterTables& t, std::string_view s) {
    if (!t.doubleByte) {
        size_t e = s.size();
        while (e > 0 && t.blank[static_cast<uint8_t>(s[e - 1])]) --e;
        return e;
    }
    // Trail bytes cannot be told apart walking backwards: walk forwards and keep
    // the end of the last character that is not a blank. A lead byte standing
    // alone at the end is no character and goes with the trailing blanks.
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        if (t.isLead(static_cast<uint8_t>(s[i])) && i + 1 >= s.size()) break;
        int w = characterWidth(t, s, i);
        if (!isDoubleByteBlank(s, i, w)) end = i + w;
        i += w;
    }
    return end;
}

StringValue* keep(StringValue* s, size_t begin, size_t end) {
    if (begin >= end) return nullptr;
    return strPart(s, static_cast<int>(begin), static_cast<int>(end - begin));
}

}  // namespace

StringValue* stringTrimLeft(StringValue* s) {
    std::string_view v = strView(s);
    return keep(s, firstKept(characterTables(), v), v.size());
}

StringValue* stringTrimRight(StringValue* s) {
    std::string_view v = strView(s);
    return keep(s, 0, endKept(characterTables(), v));
}

StringValue* stringTrim(StringValue* s) {
    const CharacterTables& t = characterTables();
    if (t.doubleByte) {
        Str left = Str::adopt(stringTrimLeft(s));
        return stringTrimRight(left.get());
    }
    std::string_view v = strView(s);
    size_t begin = firstKept(t, v);
    return keep(s, begin, begin == v.size() ? begin : endKept(t, v));
}

}  // namespace rt
