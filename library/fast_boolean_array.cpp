/*
 * Keeps a boolean array as a handle pointing at a block whose first four bytes hold the element
 * count, followed by one byte per element. Every change of length goes through resize, which moves
 * to a larger block when needed, zero-fills any new tail and rewrites the count; shrinking keeps
 * the block. Index checks compare against the stored count.
 */
#include "library/fast_boolean_array.h"

#include <algorithm>
#include <cstring>

#include "object/memory.h"

namespace rt {
namespace {

constexpr int32_t kCountBytes = 4;

uint8_t* elements(const FastBooleanArray* arr) { return arr->block + kCountBytes; }

void setCount(FastBooleanArray* arr, int32_t count) { std::memcpy(arr->block, &count, kCountBytes); }

// Makes room for count elements (growing by half again), keeps the stored
// bytes, zero-fills the new ones and sets the count.
void resize(FastBooleanArray* arr, int64_t count) {
    if (count < 0) count = 0;
    if (count > 0x7FFF0000 - kCountBytes) memOutOfMemory();
    int32_t old = fastBooleanCount(arr);
    int32_t needed = static_cast<int32_t>(count) + kCountBytes;
    if (needed > arr->blockBytes) {
        // The new block is the larger of 1.5 times the old and exactly what is needed, e.g. a
        // 16-byte block that needs 17 grows to 24.
        int32_t bytes = std::max<int32_t>(needed, static_cast<int32_t>(std::min<int64_t>(arr->blockBytes * 3LL / 2, 0x7FFF0000)));
        auto* block = static_cast<uint8_t*>(memAllocate(bytes));
        std::memcpy(block, arr->block, kCountBytes + old);
        memFree(arr->block, arr->blockBytes);
        arr->block = block;
        arr->blockBytes = bytes;
    }
    // Only growth zero-fills, so added elements read as False; shrinking just lowers the count and
    // leaves the old bytes in the block.
    if (count > old) std::memset(elements(arr) + old, 0, static_cast<size_t>(count - old));
    setCount(arr, static_cast<int32_t>(count));
}

}  // namespace

FastBooleanArray* fastBooleanCreate(int32_t bound) {
    auto* arr = static_cast<FastBooleanArray*>(memAllocate(sizeof(FastBooleanArray)));
    // Starts with room for 12 elements after the count; resize then sets bound+1 elements, so
    // bound -1 (or below) gives an empty array.
    arr->blockBytes = kCountBytes + 12;
    arr->block = static_cast<uint8_t*>(memAllocate(arr->blockBytes));
    setCount(arr, 0);
    resize(arr, static_cast<int64_t>(bound) + 1);
    return arr;
}

void fastBooleanDispose(FastBooleanArray* arr) {
    if (!arr) return;
    memFree(arr->block, arr->blockBytes);
    memFree(arr, sizeof(FastBooleanArray));
}

int32_t fastBooleanCount(const FastBooleanArray* arr) {
    int32_t count;
    std::memcpy(&count, arr->block, kCountBytes);
    return count;
}

void fastBooleanRedim(FastBooleanArray* arr, int32_t bound) { resize(arr, static_cast<int64_t>(bound) + 1); }

bool fastBooleanRead(const FastBooleanArray* arr, int32_t i, uint8_t* out) {
    *out = 0;
    if (i < 0 || i >= fastBooleanCount(arr)) return false;
    *out = elements(arr)[i];
    return true;
}

bool fastBooleanWrite(FastBooleanArray* arr, int32_t i, uint8_t v) {
    if (i < 0 || i >= fastBooleanCount(arr)) return false;
    elements(arr)[i] = v;
    return true;
}

void fastBooleanAppend(FastBooleanArray* arr, uint8_t v) {
    int32_t count = fastBooleanCount(arr);
    resize(arr, static_cast<int64_t>(count) + 1);
    elements(arr)[count] = v;
}

bool fastBooleanInsert(FastBooleanArray* arr, int32_t i, uint8_t v) {
    int32_t count = fastBooleanCount(arr);
    if (i < 0 || i > count) return false;
    resize(arr, static_cast<int64_t>(count) + 1);
    // resize has already raised the count, so moving count-i bytes up one shifts the old tail,
    // last element included, into the new slot.
    std::memmove(elements(arr) + i + 1, elements(arr) + i, static_cast<size_t>(count - i));
    elements(arr)[i] = v;
    return true;
}

bool fastBooleanRemove(FastBooleanArray* arr, int32_t i) {
    int32_t count = fastBooleanCount(arr);
    if (i < 0 || i >= count) return false;
    // Shifts the tail down over element i; the last byte stays in the block beyond the new count.
    std::memmove(elements(arr) + i, elements(arr) + i + 1, static_cast<size_t>(count - i - 1));
    setCount(arr, count - 1);
    return true;
}

}  // namespace rt
