#include "loader/byte_digest.h"

#include <cstring>

namespace rt {
namespace {

inline uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// One multiply a word: the multiply carries low bits upwards, the rotation
// brings the well-mixed high bits back down for the next word.
inline uint32_t mixWord(uint32_t lane, uint32_t word) { return rotl((lane ^ word) * 0x9E3779B1u, 15); }

inline uint32_t finalMix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

}  // namespace

void ByteDigest::addBlocks(const uint8_t* p, uint32_t blocks) {
    // The lanes in locals: they stay in registers across the loop.
    uint32_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; blocks; --blocks, p += 16) {
        uint32_t w[4];
        std::memcpy(w, p, 16);
        a = mixWord(a, w[0]);
        b = mixWord(b, w[1]);
        c = mixWord(c, w[2]);
        d = mixWord(d, w[3]);
    }
    lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
}

void ByteDigest::add(const void* bytes, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    total_ += length;
    if (pendingCount_) {
        uint32_t take = 16 - pendingCount_ < length ? 16 - pendingCount_ : length;
        std::memcpy(pending_ + pendingCount_, p, take);
        pendingCount_ += take;
        p += take;
        length -= take;
        if (pendingCount_ < 16) return;
        addBlocks(pending_, 1);
        pendingCount_ = 0;
    }
    addBlocks(p, length / 16);
    pendingCount_ = length % 16;
    std::memcpy(pending_, p + (length - pendingCount_), pendingCount_);
}

void ByteDigest::finish(uint32_t& high, uint32_t& low) const {
    uint32_t h[4] = {lanes_[0], lanes_[1], lanes_[2], lanes_[3]};
    // The last partial block, padded with zeros; the count tells it apart.
    if (pendingCount_) {
        uint8_t last[16] = {};
        std::memcpy(last, pending_, pendingCount_);
        uint32_t w[4];
        std::memcpy(w, last, 16);
        for (int i = 0; i < 4; ++i) h[i] = mixWord(h[i], w[i]);
    }
    for (int i = 0; i < 4; ++i) h[i] ^= static_cast<uint32_t>(total_) ^ rotl(static_cast<uint32_t>(total_ >> 32), i + 1);
    h[0] += h[1] + h[2] + h[3];
    for (int i = 1; i < 4; ++i) h[i] += h[0];
    for (auto& lane : h) lane = finalMix(lane);
    h[0] += h[1] + h[2] + h[3];
    for (int i = 1; i < 4; ++i) h[i] += h[0];
    high = h[0];
    low = h[1] ^ h[2] ^ rotl(h[3], 16);
}

}  // namespace rt
