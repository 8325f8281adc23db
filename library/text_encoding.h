// Text encodings as Windows code pages, and the Japanese encodings that are
// converted by byte algorithms of their own (EUC-JP and ISO-2022-JP, both to
// and from Shift-JIS, code page 932). Encodings are named by the base, variant
// and format numbers of the Mac OS text-encoding scheme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

constexpr uint32_t kShiftJisCodePage = 932;
constexpr uint32_t kEucJpCodePage = 900000;       // pseudo code page: converted here
constexpr uint32_t kIso2022JpCodePage = 900001;   // pseudo code page: converted here
constexpr uint32_t kUtf16CodePage = 1200;         // little-endian UTF-16
constexpr uint32_t kNoCodePage = 0;

constexpr int32_t kIso2022JpBase = 2080;
constexpr int32_t kEucJpBase = 2336;
constexpr int32_t kShiftJisBase = 2561;

// The code page of an encoding (the variant never matters), or kNoCodePage.
uint32_t codePageForEncoding(int32_t base, int32_t format);
// The pseudo code pages and UTF-16 always; others when Windows knows them.
bool isUsableCodePage(uint32_t codePage);
// Whether a converter between the two code pages can be made.
bool canConvertBetween(uint32_t source, uint32_t destination);

// The byte algorithms (text_encoding_japanese.cpp).
std::string eucJpToShiftJis(std::string_view text);
std::string shiftJisToEucJp(std::string_view text);
std::string iso2022JpToShiftJis(std::string_view text);
std::string shiftJisToIso2022Jp(std::string_view text);

// Text in code page `source` as text in code page `destination`.
std::string convertText(std::string_view text, uint32_t source, uint32_t destination);

// The base of the Japanese encoding the text seems to use, or 0 when undecided.
int32_t guessJapaneseBase(std::string_view text);

}  // namespace rt
