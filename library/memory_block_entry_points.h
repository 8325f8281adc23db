// Entry points of memory blocks, as compiled code calls them: the accessors
// take the block and a byte offset; setters take the value last.
#pragma once

#include <cstdint>

#include "object/string_value.h"

extern "C" {
void* newMemoryBlock(int32_t size);
void* PtrToMemoryBlock(void* address);
void* memoryBlockGetPtr(void* block);
int32_t memoryGetLong(void* block, int32_t offset);
void memorySetLong(void* block, int32_t offset, int32_t value);
int32_t memoryGetShort(void* block, int32_t offset);
void memorySetShort(void* block, int32_t offset, int32_t value);
int32_t memoryGetUShort(void* block, int32_t offset);
int32_t memoryGetByte(void* block, int32_t offset);
void memorySetByte(void* block, int32_t offset, int32_t value);
double memoryGetSingle(void* block, int32_t offset);
void memorySetSingle(void* block, int32_t offset, double value);
StringValue* memoryGetPString(void* block, int32_t offset);
void memorySetPString(void* block, int32_t offset, StringValue* value);
StringValue* memoryGetCString(void* block, int32_t offset);
void memorySetCString(void* block, int32_t offset, StringValue* value);
void* memoryGetPtr(void* block, int32_t offset);
void memorySetPtr(void* block, int32_t offset, void* value);
}
