// The 64-bit digest that names an image (its four blocks as read) or a
// plug-in file in crash reports. Four 32-bit lanes take 16 bytes a step, one
// multiply and one rotation a word, and are folded together at the end with
// the byte count (MurmurHash3's final mixing): a large image is digested at
// memory speed while it loads. It tells builds apart; it is no defence
// against forgery.
// Bytes may arrive in pieces of any size; the digest is that of their
// concatenation.
#pragma once

#include <cstdint>

namespace rt {

class ByteDigest {
public:
    void add(const void* bytes, uint32_t length);
    // The digest of everything added so far, as two 32-bit halves.
    void finish(uint32_t& high, uint32_t& low) const;

private:
    void addBlocks(const uint8_t* p, uint32_t blocks);

    uint32_t lanes_[4] = {0x9E3779B9u, 0x85EBCA6Bu, 0xC2B2AE35u, 0x27D4EB2Fu};
    uint8_t pending_[16];
    uint32_t pendingCount_ = 0;
    uint64_t total_ = 0;
};

}  // namespace rt
