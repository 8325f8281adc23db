// The character-counting forms of the string functions. A character is one
// byte, or two when the first is a lead byte of the ANSI code page. Outside
// double-byte mode every function here is its byte-counting twin.
#include <climits>

#include "library/character_tables.h"
#include "library/string_functions.h"

namespace rt {
namespace {

bool doubleByteMode() { return characterTables().doubleByte; }

// Narrows the 64-bit positions below to int, saturating at the int limits instead of wrapping.
int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

}  // namespace

// Returns the 1-based byte position where character k starts, stepping one or two bytes per
// character; e.g. for [lead, x, 'a'], k=2 gives 3 and k=4 gives 5, as each character past the end
// counts one byte.
int64_t dbcsBytePosition(std::string_view s, int64_t k) {
    if (k <= 0) return 0;
    const CharacterTables& t = characterTables();
    int64_t pos = 1;
    const int64_t len = static_cast<int64_t>(s.size());
    for (int64_t step = 1; step < k; ++step) {
        if (pos > len) return pos + (k - step);  // past the end: one byte per missing character
        pos += t.isLead(static_cast<uint8_t>(s[pos - 1])) ? 2 : 1;
    }
    return pos;
}

// Bytes covered by the first k characters: the start of character k+1 minus one, e.g. k=1 on
// [lead, x, 'a'] gives 3-1 = 2.
int64_t dbcsByteCount(std::string_view s, int64_t k) {
    if (k <= 0) return 0;
    return dbcsBytePosition(s, k + 1) - 1;
}

int dbcsCharacterCount(std::string_view s) {
    const CharacterTables& t = characterTables();
    int count = 0;
    // A lead byte in the last position still counts as one character; the step of two just carries
    // the index past the end.
    for (size_t i = 0; i < s.size(); ++count) i += t.isLead(static_cast<uint8_t>(s[i])) ? 2 : 1;
    return count;
}

StringValue* dbcsLeft(StringValue* s, int n) {
    if (!doubleByteMode()) return stringLeft(s, n);
    return strLeft(s, clampToInt(dbcsByteCount(strView(s), n)));
}

StringValue* dbcsRight(StringValue* s, int n) {
    if (!doubleByteMode()) return stringRight(s, n);
    // A non-positive count gives a null string; a count at or above the character count returns s
    // itself with one more lock.
    if (n <= 0) return nullptr;
    std::string_view v = strView(s);
    int c = dbcsCharacterCount(v);
    if (n >= c) {
        strLock(s);
        return s;
    }
    // Character c-n+1 is the first one kept; its byte position minus one is the number of bytes
    // before it.
    return strFrom(s, clampToInt(dbcsBytePosition(v, c - n + 1) - 1));
}

StringValue* dbcsMid(StringValue* s, int start) {
    if (!doubleByteMode()) return stringMid(s, start);
    // Start positions below 1 are treated as 1, then translated to a byte position for the
    // byte-counting Mid.
    return stringMid(s, clampToInt(dbcsBytePosition(strView(s), start < 1 ? 1 : start)));
}

StringValue* dbcsMid(StringValue* s, int start, int count) {
    if (!doubleByteMode()) return stringMid(s, start, count);
    if (count <= 0) return nullptr;
    std::string_view v = strView(s);
    int64_t first = dbcsBytePosition(v, start < 1 ? 1 : start);
    // last is the final byte of the last requested character, so the byte count last-first+1 keeps
    // both bytes of a double-byte character at the end.
    int64_t last = dbcsByteCount(v, static_cast<int64_t>(start < 1 ? 1 : start) + count - 1);
    return stringMid(s, clampToInt(first), clampToInt(last - first + 1));
}

int dbcsLen(StringValue* s) {
    if (!doubleByteMode()) return strLength(s);
    return dbcsCharacterCount(strView(s));
}

int dbcsAsc(StringValue* s) {
    std::string_view v = strView(s);
    // A lead byte with a byte after it forms the code lead*256 + trail; a lone lead byte or a
    // single-byte character goes to stringAsc.
    if (doubleByteMode() && v.size() >= 2 && characterTables().leadByte[static_cast<uint8_t>(v[0])])
        return static_cast<uint8_t>(v[0]) * 256 + static_cast<uint8_t>(v[1]);
    return stringAsc(s);
}

StringValue* dbcsChr(int code) {
    // Codes from 256 up are written high byte first, as lead byte and trail, mirroring dbcsAsc.
    if (!doubleByteMode() || code < 256) return stringChr(code);
    const uint8_t pair[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    return strMake(pair, 2);
}

int dbcsInStr(int start, std::string_view s, std::string_view find) {
    if (!doubleByteMode()) return stringInStr(start, s, find);
    if (s.empty()) return 0;
    if (find.empty()) return start < 1 ? 0 : start - 1;
    int64_t byteStart = dbcsBytePosition(s, start);
    if (byteStart > static_cast<int64_t>(s.size())) return 0;
    int at = stringInStr(static_cast<int>(byteStart), s, find);
    if (at <= 0) return 0;
    // Translates the byte match back to characters, e.g. a match at byte 4 after [lead, x, 'a']
    // counts 2 characters in the 3 bytes before it and gives 3.
    return dbcsCharacterCount(s.substr(0, at - 1)) + 1;
}

}  // namespace rt
