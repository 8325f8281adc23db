// Memory blocks through their entry points: widths, byte order, strings,
// pointers, and accesses at the edges of an owned block.
#include <cstring>
#include <string>

#include "library/memory_block.h"
#include "library/memory_block_entry_points.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

struct MemoryBlockTest : LibraryTest {};

// Drops one reference, and the last one runs the destructor.
void release(void* o) { rt::unlockObject(static_cast<ObjectInstance*>(o)); }

// Adopts the returned string so it is freed once copied out.
std::string text(StringValue* s) {
    rt::Str owned = rt::Str::adopt(s);
    return std::string(owned.view());
}

TEST_F(MemoryBlockTest, NewBlocksAreZeroedAndOwned) {
    void* block = newMemoryBlock(8);
    EXPECT_EQ(static_cast<ObjectInstance*>(block)->cls, rt::builtInClass("MemoryBlock"));
    EXPECT_EQ(memoryGetLong(block, 0), 0);
    EXPECT_EQ(memoryGetLong(block, 4), 0);
    EXPECT_EQ(rt::memoryBlockSize(static_cast<ObjectInstance*>(block)), 8);
    int64_t before = rt::memBytesInUse();
    release(block);
    // Releasing the last reference lowers memBytesInUse by the 8 data bytes and a further 36.
    EXPECT_EQ(rt::memBytesInUse(), before - 8 - 36) << "the destructor frees the bytes";
}

TEST_F(MemoryBlockTest, WidthsAndLittleEndianOrder) {
    void* block = newMemoryBlock(16);
    struct Case { const char* what; void (*write)(void*); int (*read)(void*); int expected; };
    // Bytes are little-endian: 258 (0x0102) is stored as 02 01. A Short keeps the low 16 bits, so
    // 0x12345 becomes 0x2345, and 0x8000 reads back as -32768. Zeroing byte 5 of 0x11223344 clears
    // its second-lowest byte. The mask keeps only bytes 12 and 15.
    const Case cases[] = {
        {"Long 258 as bytes 0", [](void* b) { memorySetLong(b, 0, 258); }, [](void* b) { return memoryGetByte(b, 0); }, 2},
        {"Long 258 as bytes 1", [](void* b) { memorySetLong(b, 0, 258); }, [](void* b) { return memoryGetByte(b, 1); }, 1},
        {"Short -1 as UShort", [](void* b) { memorySetShort(b, 2, -1); }, [](void* b) { return memoryGetUShort(b, 2); }, 65535},
        {"Short keeps the low 16 bits", [](void* b) { memorySetShort(b, 2, 0x12345); }, [](void* b) { return memoryGetShort(b, 2); }, 0x2345},
        {"Short sign-extends", [](void* b) { memorySetShort(b, 2, 0x8000); }, [](void* b) { return memoryGetShort(b, 2); }, -32768},
        {"Byte keeps the low 8 bits and is unsigned", [](void* b) { memorySetByte(b, 5, -1); }, [](void* b) { return memoryGetByte(b, 5); }, 255},
        {"Byte write touches one byte", [](void* b) { memorySetLong(b, 4, 0x11223344); memorySetByte(b, 5, 0); }, [](void* b) { return memoryGetLong(b, 4); }, 0x11220044},
        {"unaligned Long", [](void* b) { memorySetLong(b, 7, -123456); }, [](void* b) { return memoryGetLong(b, 7); }, -123456},
        {"Long big bytes order", [](void* b) { memorySetByte(b, 12, 0x78); memorySetByte(b, 15, 0x12); }, [](void* b) { return memoryGetLong(b, 12) & static_cast<int>(0xFF0000FF); }, 0x12000078},
    };
    // Cases run in order on one shared block, so later writes overwrite earlier ones.
    for (const Case& c : cases) {
        c.write(block);
        EXPECT_EQ(c.read(block), c.expected) << c.what;
    }
    // Single is stored as a 4-byte float, so reading it back gives the float-rounded 0.1, and the
    // raw bytes match.
    memorySetSingle(block, 8, 0.1);
    EXPECT_EQ(memoryGetSingle(block, 8), static_cast<double>(0.1f));
    float f;
    std::memcpy(&f, static_cast<uint8_t*>(memoryBlockGetPtr(block)) + 8, 4);
    EXPECT_EQ(f, 0.1f);
    release(block);
}

TEST_F(MemoryBlockTest, PascalAndCStrings) {
    void* block = newMemoryBlock(300);
    rt::Str abc("abc");
    // A Pascal string is a length byte followed by the bytes, with no terminator. Byte 14 is still
    // the block's initial zero.
    memorySetPString(block, 10, abc.get());
    EXPECT_EQ(memoryGetByte(block, 10), 3);
    EXPECT_EQ(memoryGetByte(block, 14), 0) << "no terminator written, the byte stays as it was";
    EXPECT_EQ(text(memoryGetPString(block, 10)), "abc");

    memorySetCString(block, 20, abc.get());
    EXPECT_EQ(text(memoryGetCString(block, 20)), "abc");
    EXPECT_EQ(text(memoryGetCString(block, 21)), "bc");
    memorySetByte(block, 24, 'z');
    rt::Str longer("hello");
    // "hello" covers bytes 20 to 24, overwriting the 'z', and its terminator lands at byte 25.
    memorySetCString(block, 20, longer.get());
    EXPECT_EQ(memoryGetByte(block, 25), 0);
    EXPECT_EQ(text(memoryGetCString(block, 20)), "hello");

    rt::Str big(std::string(300, 'x'));
    // The length is a single byte, so 300 bytes are cut to 255.
    memorySetPString(block, 0, big.get());
    EXPECT_EQ(memoryGetByte(block, 0), 255) << "cut to 255 bytes so the length byte matches";
    EXPECT_EQ(text(memoryGetPString(block, 0)).size(), 255u);
    release(block);
}

TEST_F(MemoryBlockTest, AccessesOutsideAnOwnedBlockWriteNothingAndReadZero) {
    void* block = newMemoryBlock(8);
    for (int i = 0; i < 8; ++i) memorySetByte(block, i, 0xAA);
    struct Case { const char* what; void (*write)(void*); };
    // Writes that fall out of the block even partly change nothing. A Long at 6 would span bytes 6
    // to 9. "1234" as either string type needs bytes 4 to 8.
    const Case writes[] = {
        {"Long across the end", [](void* b) { memorySetLong(b, 6, 0); }},
        {"Long at the end", [](void* b) { memorySetLong(b, 8, 0); }},
        {"Short negative", [](void* b) { memorySetShort(b, -1, 0); }},
        {"Byte at the end", [](void* b) { memorySetByte(b, 8, 0); }},
        {"huge offset", [](void* b) { memorySetLong(b, INT32_MAX - 1, 0); }},
        {"CString without room for its zero", [](void* b) { rt::Str s("1234"); memorySetCString(b, 4, s.get()); }},
        {"PString without room", [](void* b) { rt::Str s("1234"); memorySetPString(b, 4, s.get()); }},
        {"Ptr across the end", [](void* b) { memorySetPtr(b, 5, nullptr); }},
    };
    for (const Case& c : writes) {
        c.write(block);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(memoryGetByte(block, i), 0xAA) << c.what << " changed byte " << i;
    }
    // Out-of-range reads return 0: a Long at 5 would span bytes 5 to 8.
    EXPECT_EQ(memoryGetLong(block, 5), 0);
    EXPECT_EQ(memoryGetUShort(block, -2), 0);
    EXPECT_EQ(memoryGetByte(block, 8), 0);
    EXPECT_EQ(memoryGetPtr(block, 6), nullptr);
    // A C string starting exactly at the end comes back as nil rather than "".
    EXPECT_EQ(memoryGetCString(block, 8), nullptr);
    EXPECT_EQ(text(memoryGetCString(block, 6)), "\xAA\xAA") << "string reads stop at the end of the block";
    EXPECT_EQ(text(memoryGetPString(block, 6)), "\xAA") << "the length byte says 170, one byte is left";
    release(block);

    // A negative size gives an empty block: reads return 0 and writes are ignored.
    void* empty = newMemoryBlock(-5);
    EXPECT_EQ(memoryGetByte(empty, 0), 0);
    memorySetByte(empty, 0, 1);
    release(empty);
}

TEST_F(MemoryBlockTest, PointersMakeViewsAndNilIsZero) {
    void* block = newMemoryBlock(16);
    void* target = newMemoryBlock(4);
    memorySetLong(target, 0, 77);
    // The stored Long equals the low 32 bits of target's data address. memoryGetPtr returns a new
    // view object of size 0 sharing that address, and releasing it leaves target's data in place.
    memorySetPtr(block, 4, target);
    EXPECT_EQ(static_cast<uint32_t>(memoryGetLong(block, 4)), reinterpret_cast<uintptr_t>(memoryBlockGetPtr(target)));
    void* view = memoryGetPtr(block, 4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(memoryBlockGetPtr(view), memoryBlockGetPtr(target));
    EXPECT_EQ(memoryGetLong(view, 0), 77);
    EXPECT_EQ(rt::memoryBlockSize(static_cast<ObjectInstance*>(view)), 0);
    release(view);  // a view frees nothing
    EXPECT_EQ(memoryGetLong(target, 0), 77);

    // A nil pointer is stored as 0 and read back as nil.
    memorySetPtr(block, 4, nullptr);
    EXPECT_EQ(memoryGetLong(block, 4), 0);
    EXPECT_EQ(memoryGetPtr(block, 4), nullptr);

    // PtrToMemoryBlock(nullptr) returns a view at address 0, not nil. It reads 0 and ignores
    // writes, whereas a nil block raises NilObject.
    void* nowhere = PtrToMemoryBlock(nullptr);
    EXPECT_EQ(memoryGetLong(nowhere, 0), 0) << "a view of address 0 reads nothing";
    memorySetLong(nowhere, 0, 1);
    EXPECT_TRUE(probe.raises(rt::BuiltinException::NilObject, [] { memoryGetLong(nullptr, 0); }));
    release(nowhere);
    release(target);
    release(block);
}

}  // namespace
