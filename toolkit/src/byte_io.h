/*
 * Byte helpers shared by the parsers, working on Bytes vectors and ByteView spans. Only
 * requireRange checks bounds. The read and write helpers index directly, so callers must check
 * ranges first. writeLE32 needs the buffer already sized, while the append helpers grow it.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "error.h"

namespace imagetool {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline void requireRange(ByteView bytes, std::size_t offset, std::size_t length, const std::string& what) {
    // Checking offset first keeps bytes.size() - offset from wrapping; comparing with the
    // remainder avoids overflow in offset + length.
    if (offset > bytes.size() || length > bytes.size() - offset)
        throw Error(what + ": truncated or corrupt (read past end of data)");
}

inline std::uint16_t readLE16(ByteView b, std::size_t at) {
    // The bytes promote to int before shifting, so the high byte is not lost.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t readLE32(ByteView b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline void writeLE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void appendLE16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void appendLE32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void appendBE32(Bytes& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Text in a fixed-width field, up to its first NUL.
inline std::string boundedString(const std::uint8_t* p, std::size_t width) {
    // Stops at width when the field has no NUL.
    std::size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

inline void appendBytes(Bytes& b, ByteView more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace imagetool
