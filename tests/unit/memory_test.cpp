#include <gtest/gtest.h>

#include "object/memory.h"

namespace {

struct MemoryTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = false;
        if (!ready) rt::initGlobalLock();
        ready = true;
    }
};

TEST_F(MemoryTest, SizesOneToFourShareAClassAndFiveUsesTheNext) {
    // A freed block is handed out again only for a request of the same class.
    struct Case { int freedSize, requestSize; bool reused; };
    const Case cases[] = {{1, 4, true}, {4, 1, true}, {3, 2, true}, {4, 5, false}, {5, 8, true}, {8, 9, false}};
    for (const auto& c : cases) {
        void* a = rt::memAllocate(c.freedSize);
        rt::memFree(a, c.freedSize);
        void* b = rt::memAllocate(c.requestSize);
        EXPECT_EQ(a == b, c.reused) << c.freedSize << " then " << c.requestSize;
        rt::memFree(b, c.requestSize);
    }
}

TEST_F(MemoryTest, BytesInUseCountsRequestedSizesOfSmallBlocksOnly) {
    int64_t before = rt::memBytesInUse();
    void* small = rt::memAllocate(252);
    EXPECT_EQ(rt::memBytesInUse(), before + 252);
    void* large = rt::memAllocate(253);  // from the heap, not counted
    EXPECT_EQ(rt::memBytesInUse(), before + 252);
    EXPECT_EQ(rt::memAllocate(0), nullptr);
    EXPECT_EQ(rt::memAllocate(-5), nullptr);
    EXPECT_EQ(rt::memBytesInUse(), before + 252);
    rt::memFree(small, 252);
    rt::memFree(large, 253);
    EXPECT_EQ(rt::memBytesInUse(), before);
}

TEST_F(MemoryTest, ANewChunkStartsWhenTheRestIsTooSmall) {
    // Earlier tests in the process may have freed blocks of this class: take
    // them off the free list first (until a request is carved from a chunk),
    // so that the requests below are carved too.
    for (int left = rt::memCurrentChunkBytesLeft();; left = rt::memCurrentChunkBytesLeft()) {
        rt::memAllocate(252);
        if (rt::memCurrentChunkBytesLeft() != left) break;
    }
    // Fill the current chunk until fewer than 252 bytes are left, then ask for 252.
    while (rt::memCurrentChunkBytesLeft() >= 252) rt::memAllocate(252);
    int left = rt::memCurrentChunkBytesLeft();
    void* next = rt::memAllocate(252);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(rt::memCurrentChunkBytesLeft(), rt::kChunkSize - 252) << "old chunk had " << left << " bytes left";
}

TEST_F(MemoryTest, CheckedBlocksCarrySizeAndTag) {
    auto* p = static_cast<uint32_t*>(rt::memAllocateChecked(20));
    EXPECT_EQ(p[-2], 20u);
    EXPECT_EQ(p[-1], rt::kCheckedTag);
    rt::memFreeChecked(p);
    EXPECT_EQ(p[-1], rt::kCheckedFreedTag);
    // A second free must not put the block on a free list twice.
    rt::memFreeChecked(p);
    void* a = rt::memAllocate(28);
    void* b = rt::memAllocate(28);
    EXPECT_NE(a, b);
}

TEST_F(MemoryTest, PairsBehaveAsTwoSingleCalls) {
    // A record and a buffer as a string value takes them, small and large:
    // the same blocks come back and the count of bytes in use is the same.
    for (int second : {7, 252, 253, 5000}) {
        int64_t before = rt::memBytesInUse();
        void *a, *b;
        rt::memAllocateTwo(16, &a, second, &b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(rt::memBytesInUse(), before + 16 + (second <= 252 ? second : 0)) << second;
        static_cast<char*>(b)[second - 1] = 1;
        rt::memFreeTwo(b, second, a, 16);
        EXPECT_EQ(rt::memBytesInUse(), before) << second;
        EXPECT_EQ(rt::memFreeListRepeats(), 0);
        void* again = rt::memAllocate(16);
        EXPECT_EQ(again, a) << "a freed 16-byte block is the next one handed out";
        rt::memFree(again, 16);
    }
    void *none = &none, *one;
    rt::memAllocateTwo(0, &none, 4, &one);
    EXPECT_EQ(none, nullptr);
    rt::memFreeTwo(nullptr, 0, one, 4);
}

TEST_F(MemoryTest, ZeroedBlocksAreZero) {
    auto* p = static_cast<unsigned char*>(rt::memAllocateZeroed(1000));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    free(p);
}

}  // namespace
