/*
 * Checks rt::ByteDigest, whose finish yields two 32-bit halves. The same bytes must digest alike
 * however they are split across add calls. Inputs of different lengths, or differing in one byte,
 * must not collide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "loader/byte_digest.h"

namespace {

using Halves = std::pair<uint32_t, uint32_t>;

// Feeds the listed piece sizes in order, then whatever remains as one last add. With 1000 bytes
// and {17, 0, 3}, the adds are 17, 0, 3 and 980. The pieces must not sum past the size, or the
// unsigned remainder wraps.
Halves digestInPieces(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& pieces) {
    rt::ByteDigest digest;
    uint32_t at = 0;
    for (uint32_t n : pieces) {
        digest.add(bytes.data() + at, n);
        at += n;
    }
    digest.add(bytes.data() + at, static_cast<uint32_t>(bytes.size()) - at);
    Halves h;
    digest.finish(h.first, h.second);
    return h;
}

TEST(ByteDigest, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    const Halves whole = digestInPieces(bytes, {});
    // The splits include a zero-length add, sizes on either side of 16, and {999}, which leaves a
    // one-byte final add.
    const std::vector<std::vector<uint32_t>> splits = {
        {1}, {4, 4, 4}, {15}, {16}, {17, 0, 3}, {3, 5, 7, 11, 13, 17, 19, 23}, {999}, {500, 500},
    };
    for (const auto& pieces : splits) EXPECT_EQ(digestInPieces(bytes, pieces), whole) << pieces.size();
}

TEST(ByteDigest, EveryByteAndTheLengthCount) {
    // All inputs of up to 40 bytes made by changing one byte of a zero run, and
    // the zero runs themselves: no two share a digest.
    std::set<Halves> seen;
    int inputs = 0;
    for (uint32_t length = 0; length <= 40; ++length) {
        std::vector<uint8_t> bytes(length, 0);
        seen.insert(digestInPieces(bytes, {}));
        ++inputs;
        for (uint32_t i = 0; i < length; ++i) {
            for (uint8_t v : {1, 0x80}) {
                bytes[i] = v;
                seen.insert(digestInPieces(bytes, {}));
                ++inputs;
            }
            bytes[i] = 0;
        }
    }
    // Each length L adds 1 + 2L inputs. Over lengths 0 to 40 that is 41 + 2 × 820 = 1681, and all
    // of them must be distinct digests.
    EXPECT_EQ(static_cast<int>(seen.size()), inputs);
}

}  // namespace
