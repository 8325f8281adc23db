/*
 * Turns a list of data relocations, sorted by offset, into the header's 16-bit word stream, then
 * writes that stream out as little-endian bytes. A cursor marks the first byte after the last run,
 * and each gap before the next relocation becomes skip words.
 */
#include "relocation_words.h"

namespace imagetool {

namespace {
constexpr std::uint32_t kMaxSkip = 4096;
constexpr std::uint32_t kMaxRun = 512;
}  // namespace

std::vector<std::uint16_t> encodeRelocationWords(const std::vector<DataRelocation>& relocations) {
    std::vector<std::uint16_t> words;
    std::uint32_t cursor = 0;
    // For example, code-base relocations at 0, 4 and 8 followed by a data-base one at 20 give
    // 0x4002 (cursor 12), then skip 0x8007, then 0x4200.
    for (std::size_t i = 0; i < relocations.size();) {
        const DataRelocation& first = relocations[i];
        // A duplicate offset, or one that falls inside the previous run, throws.
        if (first.offset < cursor) throw Error("overlapping data relocations");
        std::size_t n = 1;
        while (i + n < relocations.size() && n < kMaxRun && relocations[i + n].base == first.base &&
               relocations[i + n].offset == first.offset + 4 * n)
            ++n;
        // Long gaps are split across several skip words: a gap of 5000 gives 0x8FFF, then 0x8387
        // for the remaining 904 bytes.
        for (std::uint32_t gap = first.offset - cursor; gap > 0;) {
            std::uint32_t step = gap < kMaxSkip ? gap : kMaxSkip;
            words.push_back(static_cast<std::uint16_t>(0x8000 | (step - 1)));
            gap -= step;
        }
        const std::uint16_t run = first.base == Segment::Code ? 0x4000 : 0x4200;
        words.push_back(static_cast<std::uint16_t>(run | (n - 1)));
        cursor = first.offset + 4 * static_cast<std::uint32_t>(n);
        i += n;
    }
    return words;
}

Bytes relocationWordBytes(const std::vector<std::uint16_t>& words) {
    Bytes bytes;
    for (std::uint16_t w : words) appendLE16(bytes, w);
    return bytes;
}

}  // namespace imagetool
