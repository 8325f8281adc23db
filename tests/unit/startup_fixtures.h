// Builders for the start-up tests: packed bytes, and a fake data segment in
// which descriptors, items and string values are laid out as an image has them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loader/image_bounds.h"
#include "object/string_value.h"

namespace startup_test {

// The packed encoding, shortest form.
class PackedBytes {
public:
    PackedBytes& boolean(bool b) { bytes.push_back(b ? 1 : 0); return *this; }
    PackedBytes& number(uint32_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(n >> shift));
        return *this;
    }
    PackedBytes& integer(int32_t v) {
        uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        bytes.push_back(static_cast<uint8_t>((m & 0x3F) | (v < 0 ? 0x40 : 0)));
        for (m >>= 6; m; m >>= 7) {
            bytes.back() |= 0x80;
            bytes.push_back(static_cast<uint8_t>(m & 0x7F));
        }
        return *this;
    }
    PackedBytes& string(const std::string& s) {
        integer(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// A fake data segment: words appended in order, at stable addresses.
class FakeData {
public:
    FakeData() { words_.reserve(1 << 16); }
    uint32_t address() const { return addressAt(words_.size()); }
    uint32_t addressAt(size_t index) const { return reinterpret_cast<uint32_t>(words_.data() + index); }
    uint32_t add(uint32_t w) { uint32_t a = address(); words_.push_back(w); return a; }
    uint32_t add(std::initializer_list<uint32_t> ws) {
        uint32_t a = address();
        for (uint32_t w : ws) words_.push_back(w);
        return a;
    }
    uint32_t addBytes(const std::vector<uint8_t>& bytes) {
        uint32_t a = address();
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t w = 0;
            std::memcpy(&w, bytes.data() + i, std::min<size_t>(4, bytes.size() - i));
            words_.push_back(w);
        }
        return a;
    }
    // A string value record and its buffer, as the image lays them out.
    uint32_t addString(const std::string& text) {
        std::vector<uint8_t> buffer(text.size() + 2, 0);
        buffer[0] = static_cast<uint8_t>(text.size());
        std::memcpy(buffer.data() + 1, text.data(), text.size());
        uint32_t bufferAddress = addBytes(buffer);
        return add({0x3FFFFFFF, bufferAddress, static_cast<uint32_t>(text.size() + 2),
                    static_cast<uint32_t>(text.size())});
    }
    uint32_t* at(uint32_t address) { return reinterpret_cast<uint32_t*>(address); }
    // Data: the words so far. Code: the given range.
    rt::SegmentBounds bounds(uint32_t codeBegin = 0x1000, uint32_t codeEnd = 0x2000) const {
        rt::SegmentBounds b;
        b.dataBegin = addressAt(0);
        b.dataEnd = address();
        b.codeBegin = codeBegin;
        b.codeEnd = codeEnd;
        return b;
    }

private:
    std::vector<uint32_t> words_;
};

}  // namespace startup_test
