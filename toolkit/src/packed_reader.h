#pragma once
// The packed encoding of settings streams, menu and window descriptions, read
// as the runtime reads it: integers in 6 + 7n bits with a sign bit, strings as
// a packed length and bytes. The first read past the end is remembered and
// every later read gives zero or empty.
#include <cstdint>
#include <string>

#include "byte_io.h"

namespace imagetool {

class PackedReader {
public:
    explicit PackedReader(ByteView bytes) : b_(bytes) {}

    bool boolean() {
        const std::uint8_t* p = take(1);
        return p && *p == 1;
    }
    std::uint32_t number() {
        const std::uint8_t* p = take(4);
        return p ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3] : 0;
    }
    std::int32_t integer() {
        const std::uint8_t* p = take(1);
        if (!p) return 0;
        std::uint32_t magnitude = *p & 0x3F;
        const bool negative = *p & 0x40;
        bool more = *p & 0x80;
        for (unsigned shift = 6; more; shift += 7) {
            if (!(p = take(1))) return 0;
            if (shift < 32) magnitude |= std::uint32_t(*p & 0x7F) << shift;
            more = *p & 0x80;
        }
        if (negative && magnitude != 0x80000000u) magnitude = 0u - magnitude;
        return static_cast<std::int32_t>(magnitude);
    }
    std::string string() {
        const std::int32_t length = integer();
        if (length <= 0 || !ok()) return {};
        const std::uint8_t* p = take(static_cast<std::uint32_t>(length));
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length)) : std::string();
    }

    // Marks the data as damaged here, as a read past the end would.
    void fail() {
        if (ok_) failedAt_ = position_;
        ok_ = false;
    }

    bool ok() const { return ok_; }
    std::size_t position() const { return position_; }
    // "the packed data ends early at byte N of L", or empty.
    std::string error() const {
        return ok_ ? std::string()
                   : "the packed data ends early at byte " + std::to_string(failedAt_) + " of " + std::to_string(b_.size());
    }

private:
    const std::uint8_t* take(std::uint32_t count) {
        if (!ok_ || count > b_.size() - position_) {
            if (ok_) failedAt_ = position_;
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* p = b_.data() + position_;
        position_ += count;
        return p;
    }

    ByteView b_;
    std::size_t position_ = 0, failedAt_ = 0;
    bool ok_ = true;
};

}  // namespace imagetool
