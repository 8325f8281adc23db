/*
 * Memory blocks are object instances whose Size, Data and OwnsData fields sit at layout offsets.
 * memoryBlockNew allocates zeroed owned storage, and memoryBlockView wraps an outside address with
 * size 0. Word and string accessors reach the bytes through reach or readableFrom. These check
 * owned blocks against Size but pass views through as given, failing only on null data. The
 * destructor frees owned storage alone and clears the fields.
 */
#include "library/memory_block.h"

#include <algorithm>
#include <cstring>

#include "library/variant.h"
#include "object/builtin_layouts.h"
#include "object/memory.h"

namespace rt {
namespace {

namespace L = layout::memoryBlock;

// Writes the field at a byte offset from the instance start. The const_cast lets readers and
// writers share one helper.
template <typename T>
T& field(const ObjectInstance* block, int32_t offset) {
    return *reinterpret_cast<T*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(block)) + offset);
}

bool ownsData(const ObjectInstance* block) { return field<uint8_t>(block, L::OwnsData) != 0; }

// The bytes [offset, offset + n) when they may be touched, else null.
uint8_t* reach(const ObjectInstance* block, int32_t offset, int64_t n) {
    uint8_t* data = memoryBlockData(block);
    if (!data) return nullptr;
    // offset + n is computed in 64 bits, so a huge offset cannot wrap past the check. For example,
    // with size 8, offset 6 and n 4, the end 10 exceeds 8, so the result is null.
    if (ownsData(block) && (offset < 0 || offset + n > memoryBlockSize(block))) return nullptr;
    return data + offset;
}

// How many bytes from offset a string read may look at.
int64_t readableFrom(const ObjectInstance* block, int32_t offset) {
    if (!memoryBlockData(block)) return 0;
    // A view has no size, so a string read is bounded only by what it finds, such as a zero byte.
    if (!ownsData(block)) return INT32_MAX;
    if (offset < 0 || offset >= memoryBlockSize(block)) return 0;
    // Size 10 and offset 4 leave 6 readable bytes.
    return memoryBlockSize(block) - offset;
}

}  // namespace

ObjectInstance* memoryBlockNew(int32_t size) {
    // A block clamped to zero bytes fails every bounded access.
    if (size < 0) size = 0;
    ObjectInstance* block = newObject(readyBuiltInClass("MemoryBlock"));
    auto* data = static_cast<uint8_t*>(memAllocate(size));
    // If the allocation yields null, Data stays null and every access reads 0 or writes nothing.
    if (data) std::memset(data, 0, size);
    field<int32_t>(block, L::Size) = size;
    field<uint8_t*>(block, L::Data) = data;
    field<uint8_t>(block, L::OwnsData) = 1;
    return block;
}

ObjectInstance* memoryBlockView(void* address) {
    ObjectInstance* block = newObject(readyBuiltInClass("MemoryBlock"));
    field<int32_t>(block, L::Size) = 0;
    field<uint8_t*>(block, L::Data) = static_cast<uint8_t*>(address);
    field<uint8_t>(block, L::OwnsData) = 0;
    return block;
}

uint8_t* memoryBlockData(const ObjectInstance* block) { return field<uint8_t*>(block, L::Data); }
int32_t memoryBlockSize(const ObjectInstance* block) { return field<int32_t>(block, L::Size); }

uint32_t memoryBlockReadWord(const ObjectInstance* block, int32_t offset, int width) {
    uint32_t value = 0;  // little-endian: the low bytes come first
    // value starts at 0, so a refused read answers 0. Width 2 over bytes 0x34 0x12 gives 0x1234.
    if (const uint8_t* p = reach(block, offset, width)) std::memcpy(&value, p, width);
    return value;
}

void memoryBlockWriteWord(ObjectInstance* block, int32_t offset, int width, uint32_t value) {
    if (uint8_t* p = reach(block, offset, width)) std::memcpy(p, &value, width);
}

StringValue* memoryBlockReadPString(const ObjectInstance* block, int32_t offset) {
    int64_t available = readableFrom(block, offset);
    if (available < 1) return nullptr;
    const uint8_t* p = memoryBlockData(block) + offset;
    // The length byte is capped at the bytes that follow. With 4 readable bytes and a length byte
    // of 10, only 3 are taken.
    int64_t length = std::min<int64_t>(p[0], available - 1);
    return strMake(p + 1, static_cast<int>(length));
}

void memoryBlockWritePString(ObjectInstance* block, int32_t offset, StringValue* s) {
    int length = std::min(strLength(s), 255);
    // The length byte plus the text must fit wholly, or nothing is written.
    if (uint8_t* p = reach(block, offset, int64_t{length} + 1)) {
        p[0] = static_cast<uint8_t>(length);
        if (length) std::memcpy(p + 1, s->buffer + 1, length);
    }
}

StringValue* memoryBlockReadCString(const ObjectInstance* block, int32_t offset) {
    int64_t available = readableFrom(block, offset);
    if (available < 1) return nullptr;
    const uint8_t* p = memoryBlockData(block) + offset;
    int64_t length = 0;  // byte by byte: a view may end at the zero
    while (length < available && p[length]) ++length;
    // Without a zero byte, the whole readable remainder becomes the string.
    return strMake(p, static_cast<int>(length));
}

void memoryBlockWriteCString(ObjectInstance* block, int32_t offset, StringValue* s) {
    int length = strLength(s);
    // One extra byte is needed for the terminating zero.
    if (uint8_t* p = reach(block, offset, int64_t{length} + 1)) {
        if (length) std::memcpy(p, s->buffer + 1, length);
        p[length] = 0;
    }
}

void memoryBlockDestructor(ObjectInstance* block, ClassRecord*) {
    if (ownsData(block)) memFree(memoryBlockData(block), memoryBlockSize(block));
    // OwnsData is cleared too, so a repeated call frees nothing.
    field<uint8_t*>(block, L::Data) = nullptr;
    field<uint8_t>(block, L::OwnsData) = 0;
}

}  // namespace rt
