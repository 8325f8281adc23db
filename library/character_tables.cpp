// Character tables from the ANSI code page; see character_tables.h.
#include "library/character_tables.h"

#include <windows.h>

namespace rt {
namespace {

CharacterTables buildTables() {
    CharacterTables t;
    for (int b = 0; b < 256; ++b) {
        t.leadByte[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
        if (t.leadByte[b]) t.doubleByte = true;
    }
    if (t.doubleByte) return t;
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        CharUpperBuffA(&c, 1);
        t.upper[b] = static_cast<uint8_t>(c);
        c = static_cast<char>(b);
        CharLowerBuffA(&c, 1);
        t.lower[b] = static_cast<uint8_t>(c);
        c = static_cast<char>(b);
        t.blank[b] = (characterClass(&c, 1) & (C1_SPACE | C1_BLANK)) != 0;
    }
    return t;
}

}  // namespace

const CharacterTables& characterTables() {
    static const CharacterTables tables = buildTables();
    return tables;
}

uint16_t characterClass(const char* bytes, int n) {
    // Room for one entry per byte: the A call may report per byte or per character.
    WORD types[2] = {0, 0};
    if (!GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, bytes, n, types)) return 0;
    return types[0];
}

void upperInPlace(char* bytes, int n) {
    if (n > 0) CharUpperBuffA(bytes, static_cast<DWORD>(n));
}

void lowerInPlace(char* bytes, int n) {
    if (n > 0) CharLowerBuffA(bytes, static_cast<DWORD>(n));
}

}  // namespace rt
