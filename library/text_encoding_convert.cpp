// Converting text between two code pages: the Japanese family among itself by
// the byte algorithms, everything else through UTF-16 with the Win32 calls.
#include <windows.h>

#include "library/text_encoding.h"

namespace rt {
namespace {

// Turns the bytes of codePage into UTF-16 units. Empty input, or a conversion Windows rejects,
// gives an empty string.
std::wstring decode(std::string_view text, uint32_t codePage) {
    if (codePage == kUtf16CodePage) {
        // Two bytes per unit, low byte first; an odd last byte is no character.
        std::wstring units(text.size() / 2, L'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<wchar_t>(static_cast<uint8_t>(text[2 * i]) | static_cast<uint8_t>(text[2 * i + 1]) << 8);
        return units;
    }
    // The first call only measures; the second fills a buffer of that size.
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring units(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), units.data(), n);
    return units;
}

std::string encode(const std::wstring& units, uint32_t codePage) {
    // Empty input returns at once, without calling Windows.
    if (units.empty()) return {};
    if (codePage == kUtf16CodePage) {
        std::string bytes;
        bytes.reserve(units.size() * 2);
        for (wchar_t u : units) {
            // Low byte first, mirroring decode, so UTF-16 text round-trips unit for unit.
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>((u >> 8) & 0xFF);
        }
        return bytes;
    }
    int n = WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Finishes a conversion that has reached Shift-JIS. Any destination other than EUC-JP or
// ISO-2022-JP gets the text unchanged.
std::string fromShiftJis(std::string text, uint32_t destination) {
    if (destination == kEucJpCodePage) return shiftJisToEucJp(text);
    if (destination == kIso2022JpCodePage) return shiftJisToIso2022Jp(text);
    return text;
}

}  // namespace

std::string convertText(std::string_view text, uint32_t source, uint32_t destination) {
    if (source == destination) return std::string(text);
    std::string converted;
    // A Japanese pseudo code page is first turned into Shift-JIS, which Windows does know.
    // converted keeps those bytes alive while text views them.
    if (source == kEucJpCodePage || source == kIso2022JpCodePage) {
        converted = source == kEucJpCodePage ? eucJpToShiftJis(text) : iso2022JpToShiftJis(text);
        source = kShiftJisCodePage;
        if (source == destination) return converted;
        text = converted;
    }
    // Shift-JIS to either pseudo code page stays with the byte algorithms and skips UTF-16.
    if (source == kShiftJisCodePage && (destination == kEucJpCodePage || destination == kIso2022JpCodePage))
        return fromShiftJis(std::string(text), destination);
    // Any other source headed for a pseudo code page is encoded to Shift-JIS through UTF-16 first.
    // For example, 1252 to 900000 goes 1252, UTF-16, 932, then shiftJisToEucJp.
    bool viaShiftJis = destination == kEucJpCodePage || destination == kIso2022JpCodePage;
    std::string out = encode(decode(text, source), viaShiftJis ? kShiftJisCodePage : destination);
    return viaShiftJis ? fromShiftJis(std::move(out), destination) : out;
}

}  // namespace rt
