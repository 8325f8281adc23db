// Damaged resource blocks, read through the lookup an application's numbered
// resources go through (a cursor project item names its resource by number):
// counts and offsets that wrap around or run past the file find no resource,
// and 5,000 seeded mutations of a block behind other bytes (as in the
// executable) give a cursor or none, never a crash, a hang or bytes from
// outside the file. RESOURCE_MUTATION_SEED replays a run.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "runtime/resource_block.h"
#include "ui/mouse_cursor.h"
#include "../campaign_seed.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putBigEndian(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

// A cursor resource whose hot spot tells which one it is.
Bytes cursorResource(uint16_t hot) {
    Bytes r(68, 0);
    for (int i = 0; i < 64; ++i) r[i] = uint8_t(i * 37 + hot);
    r[64] = uint8_t(hot >> 8), r[65] = uint8_t(hot), r[66] = 0, r[67] = uint8_t(hot);
    return r;
}

// `prefix` bytes (the executable before the block), then the block: count,
// offsets, resources in order.
Bytes fileWithBlock(size_t prefix, const std::vector<Bytes>& resources) {
    Bytes file(prefix, 0xCC);
    const size_t table = file.size();
    file.resize(table + 4 + 4 * resources.size());
    putBigEndian(file, table, uint32_t(resources.size()));
    uint32_t offset = 0;
    for (size_t i = 0; i < resources.size(); ++i) {
        putBigEndian(file, table + 4 + 4 * i, offset);
        file.insert(file.end(), resources[i].begin(), resources[i].end());
        offset += uint32_t(resources[i].size());
    }
    return file;
}

struct BlockFile {
    std::string path;
    BlockFile() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + "resmut_" + std::to_string(GetCurrentProcessId()) + ".dat";
    }
    ~BlockFile() {
        rt::resetResourceBlock();
        rt::setResourceBlock("", 0);
        DeleteFileA(path.c_str());
    }
    void use(const Bytes& bytes, uint32_t blockOffset) {
        rt::resetResourceBlock();  // the kept handle is closed before the file changes
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        rt::setResourceBlock(path, blockOffset);
    }
};

// The cursor an application gets for resource n (what a cursor project item
// builds); -1 for no cursor, else the hot spot's low byte.
int cursorFor(int n) {
    ObjectInstance* cursor = rt::newMouseCursorFromResource(n);
    HCURSOR handle = rt::cursorHandleOf(cursor);
    int hot = -1;
    ICONINFO info{};
    if (handle && GetIconInfo(handle, &info)) {
        hot = int(info.xHotspot);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    rt::unlockObject(cursor);
    return hot;
}

struct ResourceBlockMutation : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
        (void)ready;
    }
};

// A count or offset that only fits by wrapping around 32 bits used to lead
// back to bytes inside the file (the cursor of resource 1, or the bytes
// before the block).
TEST_F(ResourceBlockMutation, CountsAndOffsetsThatLeaveTheFileFindNothing) {
    const Bytes sound = fileWithBlock(16, {cursorResource(5), cursorResource(9)});
    const size_t table = 16;
    struct Case {
        const char* label;
        uint32_t count, offset1;  // 0xFFFFFFFF: as built
        int n;
    };
    const Case cases[] = {
        {"4 * count wraps to 8", 0x40000002, 0xFFFFFFFF, 1},
        {"offset wraps to the start of the file", 0xFFFFFFFF, uint32_t(-28), 2},
        {"offset table runs past the file", 1000, 0xFFFFFFFF, 1},
        {"resource starts at the end of the file", 0xFFFFFFFF, 136, 2},
    };
    BlockFile file;
    file.use(sound, table);
    EXPECT_EQ(cursorFor(1), 5);
    EXPECT_EQ(cursorFor(2), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bytes = sound;
        if (c.count != 0xFFFFFFFF) putBigEndian(bytes, table, c.count);
        if (c.offset1 != 0xFFFFFFFF) putBigEndian(bytes, table + 4 + 4 * (c.n - 1), c.offset1);
        file.use(bytes, table);
        HANDLE h = nullptr;
        uint32_t position = 0;
        EXPECT_FALSE(rt::locateResource(c.n, &h, &position)) << "position " << position;
        EXPECT_EQ(cursorFor(c.n), -1);
    }
}

TEST_F(ResourceBlockMutation, DamagedBlocksGiveACursorOrNone) {
    const uint32_t seed = testseed::campaignSeed("RESOURCE_MUTATION_SEED", "resource mutation");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return n ? rng() % n : 0; };

    const size_t prefix = 40;
    const Bytes sound = fileWithBlock(prefix, {cursorResource(1), Bytes(20, 7), cursorResource(3), cursorResource(4)});
    BlockFile file;
    file.use(sound, prefix);
    for (int n : {1, 3, 4}) EXPECT_EQ(cursorFor(n), n) << "sound resource " << n;

    const int kMutations = 5000;
    int cursors = 0, none = 0;
    for (int i = 0; i < kMutations && !HasFatalFailure(); ++i) {
        Bytes bytes = sound;
        uint32_t blockOffset = prefix;
        for (uint32_t k = 1 + pick(3); k > 0; --k) {
            const uint32_t odd[] = {0, 1, 4, 5, 68, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x40000001,
                                    uint32_t(-int32_t(1 + pick(200))), pick(400), rng()};
            switch (pick(5)) {
            case 0:  // the count or an offset word
                putBigEndian(bytes, prefix + 4 * pick(5), odd[pick(12)]);
                break;
            case 1:  // the block offset, as the executable's resource would give it
                blockOffset = pick(2) ? odd[pick(12)] : blockOffset + pick(9) - 4;
                break;
            case 2:  // the file ends early
                bytes.resize(pick(uint32_t(bytes.size())));
                break;
            default:
                if (!bytes.empty()) bytes[pick(uint32_t(bytes.size()))] = uint8_t(rng());
            }
        }
        file.use(bytes, blockOffset);
        for (int n : {-1, 0, 1, 2, 3, 4, 5, int(pick(1u << 31))}) {
            HANDLE h = nullptr;
            uint32_t position = 0;
            if (rt::locateResource(n, &h, &position))
                ASSERT_LT(position, bytes.size()) << "mutation " << i << " resource " << n;
            (cursorFor(n) >= 0 ? cursors : none)++;
        }
    }
    std::printf("%d mutated resource blocks: %d cursors made, %d lookups found none\n", kMutations, cursors, none);
}

}  // namespace
