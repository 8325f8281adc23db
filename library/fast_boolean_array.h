// Fast boolean arrays: one dimension of one byte per element (0 False, 1 True).
//
// The array is a movable block: the handle compiled code holds stays put while
// the block behind it, a 32-bit element count followed by the bytes, is
// reallocated as the array grows. Operations report an index error by their
// result and then change nothing.
#pragma once

#include <cstdint>

namespace rt {

struct FastBooleanArray {
    uint8_t* block;      // int32 count, then count bytes
    int32_t blockBytes;  // allocated size of block
};

FastBooleanArray* fastBooleanCreate(int32_t bound);
void fastBooleanDispose(FastBooleanArray* arr);
int32_t fastBooleanCount(const FastBooleanArray* arr);
// New elements are False; a bound below -1 empties the array.
void fastBooleanRedim(FastBooleanArray* arr, int32_t bound);
bool fastBooleanRead(const FastBooleanArray* arr, int32_t i, uint8_t* out);
bool fastBooleanWrite(FastBooleanArray* arr, int32_t i, uint8_t v);
void fastBooleanAppend(FastBooleanArray* arr, uint8_t v);
bool fastBooleanInsert(FastBooleanArray* arr, int32_t i, uint8_t v);  // i == count appends
bool fastBooleanRemove(FastBooleanArray* arr, int32_t i);

}  // namespace rt
