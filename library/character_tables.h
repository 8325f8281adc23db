// The byte tables the string functions consult, built once from the system's
// ANSI code page on first use and kept for the life of the process (a locale
// change during the run is not seen).
//
// In double-byte mode (the ANSI code page has lead bytes) the case maps and the
// blank table are not built: case conversion and character classes then go
// through the Win32 calls on whole characters instead.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rt {

struct CharacterTables {
    std::array<bool, 256> leadByte{};
    bool doubleByte = false;
    std::array<uint8_t, 256> upper{};  // CharUpperBuffA of each byte alone
    std::array<uint8_t, 256> lower{};  // CharLowerBuffA of each byte alone
    std::array<bool, 256> blank{};     // C1_SPACE or C1_BLANK

    bool isLead(uint8_t b) const { return doubleByte && leadByte[b]; }
};

const CharacterTables& characterTables();

// CT_CTYPE1 class of one character of 1 or 2 bytes, for the user's locale.
uint16_t characterClass(const char* bytes, int n);

// Win32 case conversion of a run of bytes in place (the ANSI code page's rules).
void upperInPlace(char* bytes, int n);
void lowerInPlace(char* bytes, int n);

}  // namespace rt
