// Guessing which Japanese encoding a text uses: scan until a byte sequence
// that only one of ISO-2022-JP, Shift-JIS and EUC-JP would produce.
#include <cstdint>

#include "library/text_encoding.h"

namespace rt {
namespace {

bool in(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
// Bytes in these ranges decide Shift-JIS as soon as they are met.
bool isShiftJisOnly(uint8_t b) { return in(b, 0x81, 0x8D) || in(b, 0x8F, 0x9F); }

}  // namespace

int32_t guessJapaneseBase(std::string_view text) {
    const size_t n = text.size();
    auto at = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // Each step either decides and returns, or moves on by one byte, by a two-byte pair both
    // encodings accept, or past a look-ahead run.
    for (size_t i = 0; i < n;) {
        uint8_t b = at(i);
        bool hasNext = i + 1 < n;
        uint8_t next = hasNext ? at(i + 1) : 0;
        // An escape followed by 'K', or by '$' and then 'B' or 0x40, decides ISO-2022-JP; any
        // other escape moves on one byte.
        if (b == 0x1B) {
            if (next == 'K') return kIso2022JpBase;
            if (next == '$' && i + 2 < n && (at(i + 2) == 'B' || at(i + 2) == 0x40)) return kIso2022JpBase;
            ++i;
        } else if (isShiftJisOnly(b)) {
            return kShiftJisBase;
        } else if (b == 0x8E && hasNext) {
            // This pair fits both encodings, so it is skipped whole without deciding.
            if (in(next, 0xA1, 0xDF)) { i += 2; continue; }
            if (in(next, 0x40, 0x7E) || in(next, 0x80, 0xA0) || in(next, 0xE0, 0xFC)) return kShiftJisBase;
            ++i;
        } else if (in(b, 0xA1, 0xDF) && hasNext) {
            if (in(next, 0xF0, 0xFE)) return kEucJpBase;
            if (in(next, 0xA1, 0xDF)) { i += 2; continue; }
            // Scans on over bytes from 0x40 up until one of them decides. The first byte below
            // 0x40 ends the run, and the loop resumes there.
            if (in(next, 0xE0, 0xEF)) {
                // Either a Shift-JIS katakana then kanji, or an EUC-JP pair: read on.
                size_t j = i + 2;
                for (; j < n && at(j) >= 0x40; ++j) {
                    if (isShiftJisOnly(at(j))) return kShiftJisBase;
                    if (in(at(j), 0xFD, 0xFE)) return kEucJpBase;
                }
                i = j;
                continue;
            }
            if (next < 0xA0) return kShiftJisBase;
            ++i;
        } else if (in(b, 0xF0, 0xFE)) {
            return kEucJpBase;
        } else if (in(b, 0xE0, 0xEF) && hasNext) {
            if (in(next, 0x40, 0x7E) || in(next, 0x80, 0xA0)) return kShiftJisBase;
            if (in(next, 0xFD, 0xFE)) return kEucJpBase;
            if (in(next, 0xA1, 0xFC)) { i += 2; continue; }
            ++i;
        } else {
            ++i;
        }
    }
    // Nothing decided the encoding, as for an empty text or one of bytes below 0x80 with no
    // deciding escape.
    return 0;
}

}  // namespace rt
