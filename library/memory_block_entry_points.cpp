// Entry points of memory blocks. A nil block raises NilObjectException.
#include <cstring>

#include "library/memory_block.h"
#include "library/memory_block_entry_points.h"

namespace {

ObjectInstance* asBlock(void* block) {
    // Every entry point except the two constructors passes its block through here, so a nil block
    // reaches raiseBuiltinException instead of the field reads.
    if (!block) rt::raiseBuiltinException(rt::BuiltinException::NilObject);
    return static_cast<ObjectInstance*>(block);
}

}  // namespace

extern "C" {

// A negative size makes an empty block.
void* newMemoryBlock(int32_t size) { return rt::memoryBlockNew(size); }
void* PtrToMemoryBlock(void* address) { return rt::memoryBlockView(address); }
// For a view, this is the address it was made from.
void* memoryBlockGetPtr(void* block) { return rt::memoryBlockData(asBlock(block)); }

int32_t memoryGetLong(void* block, int32_t offset) {
    return static_cast<int32_t>(rt::memoryBlockReadWord(asBlock(block), offset, 4));
}
void memorySetLong(void* block, int32_t offset, int32_t value) {
    rt::memoryBlockWriteWord(asBlock(block), offset, 4, static_cast<uint32_t>(value));
}
int32_t memoryGetShort(void* block, int32_t offset) {
    // The int16_t cast sign-extends, so bytes FF FF give −1, while GetUShort gives 65535 for the
    // same bytes.
    return static_cast<int16_t>(rt::memoryBlockReadWord(asBlock(block), offset, 2));
}
void memorySetShort(void* block, int32_t offset, int32_t value) {
    // Only the low 16 bits are stored, so 70000 is stored as 4464.
    rt::memoryBlockWriteWord(asBlock(block), offset, 2, static_cast<uint32_t>(value));
}
int32_t memoryGetUShort(void* block, int32_t offset) {
    return static_cast<int32_t>(rt::memoryBlockReadWord(asBlock(block), offset, 2));
}
int32_t memoryGetByte(void* block, int32_t offset) {
    return static_cast<int32_t>(rt::memoryBlockReadWord(asBlock(block), offset, 1));
}
void memorySetByte(void* block, int32_t offset, int32_t value) {
    // Only the low 8 bits are stored.
    rt::memoryBlockWriteWord(asBlock(block), offset, 1, static_cast<uint32_t>(value));
}

double memoryGetSingle(void* block, int32_t offset) {
    uint32_t bits = rt::memoryBlockReadWord(asBlock(block), offset, 4);
    float f;
    // The stored bits are taken as a 4-byte float, then widened to double on return.
    std::memcpy(&f, &bits, 4);
    return f;
}
void memorySetSingle(void* block, int32_t offset, double value) {
    // Narrowing rounds to float precision, so 0.1 reads back as 0.100000001490116…
    float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    rt::memoryBlockWriteWord(asBlock(block), offset, 4, bits);
}

StringValue* memoryGetPString(void* block, int32_t offset) { return rt::memoryBlockReadPString(asBlock(block), offset); }
void memorySetPString(void* block, int32_t offset, StringValue* value) {
    rt::memoryBlockWritePString(asBlock(block), offset, value);
}
StringValue* memoryGetCString(void* block, int32_t offset) { return rt::memoryBlockReadCString(asBlock(block), offset); }
void memorySetCString(void* block, int32_t offset, StringValue* value) {
    rt::memoryBlockWriteCString(asBlock(block), offset, value);
}

// Zero reads as nil; any other address as a new view.
void* memoryGetPtr(void* block, int32_t offset) {
    uint32_t address = rt::memoryBlockReadWord(asBlock(block), offset, 4);
    // The 4-byte word is used as an address and wrapped in a new, non-owning view.
    return address ? rt::memoryBlockView(reinterpret_cast<void*>(static_cast<uintptr_t>(address))) : nullptr;
}
void memorySetPtr(void* block, int32_t offset, void* value) {
    // This stores the block's data address, not the object. A nil value stores 0, which
    // memoryGetPtr reads back as nil.
    uint8_t* address = value ? rt::memoryBlockData(static_cast<ObjectInstance*>(value)) : nullptr;
    rt::memoryBlockWriteWord(asBlock(block), offset, 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

}  // extern "C"
