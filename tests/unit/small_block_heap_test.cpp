// The process's operator new and delete: blocks of every size keep their
// bytes and alignment while threads allocate and free them, including
// blocks freed by a thread other than the one that made them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Block {
    unsigned char* bytes;
    size_t size;
    unsigned char fill;
};

Block make(size_t size, unsigned char fill) {
    auto* p = static_cast<unsigned char*>(::operator new(size));
    std::memset(p, fill, size);
    return {p, size, fill};
}

// True when the block still holds only its fill: another block laid over it,
// or a free-list link written into it, shows here.
bool intact(const Block& b) {
    for (size_t i = 0; i < b.size; ++i)
        if (b.bytes[i] != b.fill) return false;
    return true;
}

TEST(SmallBlockHeap, EverySizeIsAlignedAndHoldsItsBytes) {
    std::vector<Block> blocks;
    for (size_t size = 0; size <= 1100; ++size) blocks.push_back(make(size, static_cast<unsigned char>(size * 7 + 1)));
    for (const Block& b : blocks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.bytes) % 8, 0u) << b.size;
        if (b.size > 8 && b.size % 16 == 0 && b.size <= 128)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.bytes) % 16, 0u) << b.size;
    }
    for (const Block& b : blocks) EXPECT_TRUE(intact(b)) << b.size;
    for (const Block& b : blocks) ::operator delete(b.bytes);
}

TEST(SmallBlockHeap, AFreedBlockIsHandedOutAgainForItsSize) {
    void* a = ::operator new(40);
    ::operator delete(a);
    void* b = ::operator new(40);
    EXPECT_EQ(a, b);
    ::operator delete(b);
    // The array and nothrow forms share the same blocks.
    void* c = ::operator new[](40, std::nothrow);
    EXPECT_EQ(c, a);
    ::operator delete[](c);
}

// Four threads make blocks of random sizes, check and free their own, and
// hand a third of them to the next thread to check and free there.
TEST(SmallBlockHeap, ThreadsMakingAndFreeingEachOthersBlocksKeepEveryBlockWhole) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::mutex handoverLock;
    std::vector<std::vector<Block>> handover(kThreads);
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(1234 + t);
            std::vector<Block> mine;
            for (int round = 0; round < kRounds; ++round) {
                mine.push_back(make(random() % 600, static_cast<unsigned char>(random())));
                if (random() % 3 == 0) {
                    std::lock_guard<std::mutex> hold(handoverLock);
                    handover[(t + 1) % kThreads].push_back(mine.back());
                    mine.pop_back();
                }
                if (mine.size() > 64) {
                    size_t at = random() % mine.size();
                    if (!intact(mine[at])) ++damaged;
                    ::operator delete(mine[at].bytes);
                    mine.erase(mine.begin() + at);
                }
                if (round % 100 == 0) {
                    std::vector<Block> given;
                    {
                        std::lock_guard<std::mutex> hold(handoverLock);
                        given.swap(handover[t]);
                    }
                    for (const Block& b : given) {
                        if (!intact(b)) ++damaged;
                        ::operator delete(b.bytes);
                    }
                }
            }
            for (const Block& b : mine) {
                if (!intact(b)) ++damaged;
                ::operator delete(b.bytes);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (auto& list : handover)
        for (const Block& b : list) {
            if (!intact(b)) ++damaged;
            ::operator delete(b.bytes);
        }
    EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
