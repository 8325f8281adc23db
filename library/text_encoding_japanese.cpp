// EUC-JP and ISO-2022-JP to and from Shift-JIS, byte by byte.
//
// All three carry the same JIS X 0208 character set: EUC-JP as the JIS pair
// plus 0x80 per byte (half-width katakana after single shift 0x8E),
// ISO-2022-JP as the plain 7-bit pair between escape sequences, Shift-JIS as
// a pair folded into lead bytes 0x81-0x9F and 0xE0-0xEF.
#include <cstdint>

#include "library/text_encoding.h"

namespace rt {
namespace {

constexpr char kEsc = 0x1B;

uint8_t at(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool in(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
bool isShiftJisLead(uint8_t b) { return in(b, 0x81, 0x9F) || in(b, 0xE0, 0xEF); }
bool isShiftJisTrail(uint8_t b) { return in(b, 0x40, 0xFC); }
bool isHalfWidthKatakana(uint8_t b) { return in(b, 0xA1, 0xDF); }
bool isJisByte(uint8_t b) { return in(b, 0x21, 0x7E); }

void appendJisAsShiftJis(std::string& out, int j1, int j2) {
    int s1 = (j1 + 1) / 2 + 112 + (j1 > 94 ? 64 : 0);
    int s2 = (j1 % 2 == 0) ? j2 + 126 : (j2 < 96 ? j2 + 31 : j2 + 32);
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
}

// The JIS pair of a Shift-JIS pair, offset by `add` (0x80 for EUC-JP).
void appendShiftJisAsJis(std::string& out, int s1, int s2, int add) {
    int j1 = 2 * s1 - 352 - (s2 < 159 ? 1 : 0) + (s1 < 160 ? 128 : 0);
    int j2 = s2 > 158 ? s2 - 126 : (s2 >= 128 ? s2 - 32 : s2 - 31);
    out += static_cast<char>(j1 + add);
    out += static_cast<char>(j2 + add);
}

}  // namespace

std::string eucJpToShiftJis(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t b = at(text, i);
        bool hasNext = i + 1 < text.size();
        if (in(b, 0xA1, 0xFE) && hasNext) {
            uint8_t n = at(text, i + 1);
            if (in(n, 0xA1, 0xFE)) appendJisAsShiftJis(out, b - 128, n - 128);
            else out.append(text.substr(i, 2));
            ++i;
        } else if (b == 0x8E && hasNext && isHalfWidthKatakana(at(text, i + 1))) {
            out += text[++i];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string shiftJisToEucJp(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t b = at(text, i);
        if (isShiftJisLead(b) && i + 1 < text.size()) {
            uint8_t n = at(text, i + 1);
            if (isShiftJisTrail(n)) appendShiftJisAsJis(out, b, n, 0x80);
            else out.append(text.substr(i, 2));
            ++i;
        } else if (isHalfWidthKatakana(b)) {
            out += static_cast<char>(0x8E);
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string iso2022JpToShiftJis(std::string_view text) {
    enum class Mode { SingleByte, Katakana, TwoByte } mode = Mode::SingleByte;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t b = at(text, i);
        if (b == kEsc) {
            // ESC "(" x and ESC "$" x take three bytes, other escapes two; an
            // escape cut off by the end of the text is dropped.
            uint8_t n = i + 1 < text.size() ? at(text, i + 1) : 0;
            uint8_t f = i + 2 < text.size() ? at(text, i + 2) : 0;
            if (n == '(') {
                mode = f == 'I' ? Mode::Katakana : Mode::SingleByte;
                i += 3;
            } else if (n == '$') {
                mode = Mode::TwoByte;
                i += 3;
            } else {
                mode = n == 'K' ? Mode::TwoByte : Mode::SingleByte;
                i += 2;
            }
            continue;
        }
        if (b == '\r' || b == '\n') {
            mode = Mode::SingleByte;
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (mode == Mode::TwoByte && i + 1 < text.size() && isJisByte(b) && isJisByte(at(text, i + 1))) {
            appendJisAsShiftJis(out, b, at(text, i + 1));
            i += 2;
            continue;
        }
        // Katakana mode moves the 7-bit katakana up; other bytes (and a stray
        // byte in two-byte mode) pass as they are.
        out += static_cast<char>(mode == Mode::Katakana && in(b, 0x21, 0x5F) ? b + 128 : b);
        ++i;
    }
    return out;
}

std::string shiftJisToIso2022Jp(std::string_view text) {
    enum class Mode { SingleByte, Katakana, TwoByte } mode = Mode::SingleByte;
    std::string out;
    out.reserve(text.size() + 16);
    auto switchTo = [&](Mode wanted) {
        if (mode == wanted) return;
        switch (wanted) {
            case Mode::TwoByte: out += "\x1B$B"; break;
            case Mode::Katakana: out += "\x1B(I"; break;
            case Mode::SingleByte: out += "\x1B(J"; break;
        }
        mode = wanted;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t b = at(text, i);
        if (isShiftJisLead(b) && i + 1 < text.size() && isShiftJisTrail(at(text, i + 1))) {
            switchTo(Mode::TwoByte);
            appendShiftJisAsJis(out, b, at(text, i + 1), 0);
            ++i;
        } else if (isHalfWidthKatakana(b)) {
            switchTo(Mode::Katakana);
            out += static_cast<char>(b - 128);
        } else {
            switchTo(Mode::SingleByte);  // also closes a line before CR or LF
            out += static_cast<char>(b);
        }
    }
    switchTo(Mode::SingleByte);
    return out;
}

}  // namespace rt
