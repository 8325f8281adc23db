// Memory blocks: raw bytes the application allocates itself, or a view of
// memory at an address an external routine returned. Values are read and
// written at byte offsets in the machine's byte order (little-endian).
//
// An owned block knows its size: an access that does not lie wholly inside it
// writes nothing and reads 0 (nil, the empty string); string reads stop at the
// end of the block. A view carries no size and is accessed as given, except
// that a view of address 0 reads and writes nothing.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

ObjectInstance* memoryBlockNew(int32_t size);      // zeroed, owning
ObjectInstance* memoryBlockView(void* address);  // size 0, not owning
uint8_t* memoryBlockData(const ObjectInstance* block);
int32_t memoryBlockSize(const ObjectInstance* block);

// Fixed-width values; width is 1, 2 or 4.
uint32_t memoryBlockReadWord(const ObjectInstance* block, int32_t offset, int width);
void memoryBlockWriteWord(ObjectInstance* block, int32_t offset, int width, uint32_t value);

StringValue* memoryBlockReadPString(const ObjectInstance* block, int32_t offset);
// Strings longer than 255 bytes are cut to 255, so that the length byte matches.
void memoryBlockWritePString(ObjectInstance* block, int32_t offset, StringValue* s);
StringValue* memoryBlockReadCString(const ObjectInstance* block, int32_t offset);
void memoryBlockWriteCString(ObjectInstance* block, int32_t offset, StringValue* s);

// The class's destructor (named "memoryBlockDestructor" in the class table).
void memoryBlockDestructor(ObjectInstance* block, ClassRecord* cls);

}  // namespace rt
