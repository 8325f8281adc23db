/*
 * Manages the storage block behind an ElementVector: extending grows count with zero-filled
 * elements and reallocates by copying when capacity runs out, changing the element size rebuilds
 * the block at the new width, and vectorNew and vectorDelete own the header itself. Every size
 * passed to memAllocate and memFree for storage comes from storageBytes on the same capacity and
 * element size, so each free names the byte count its allocation used.
 */
#include "library/element_vector.h"

#include <algorithm>
#include <cstring>

#include "object/memory.h"

namespace rt {
namespace {

// Bytes of capacity elements; anything beyond what a 32-bit process can hold
// is memory exhaustion.
int storageBytes(int64_t capacity, int32_t elementSize) {
    int64_t bytes = capacity * elementSize;
    if (bytes > 0x7FFF0000) memOutOfMemory();
    return static_cast<int>(bytes);
}

void reallocate(ElementVector& v, int32_t capacity) {
    auto* storage = static_cast<uint8_t*>(memAllocate(storageBytes(capacity, v.elementSize)));
    if (v.storage) {
        std::memcpy(storage, v.storage, static_cast<size_t>(v.count) * v.elementSize);
        memFree(v.storage, storageBytes(v.capacity, v.elementSize));
    }
    v.storage = storage;
    v.capacity = capacity;
}

}  // namespace

void vectorExtend(ElementVector& v, int32_t n, int32_t limit) {
    if (n <= v.count) return;
    if (n > v.capacity) {
        // Growth target is capacity*1.5 plus 15, rounded down to a multiple of 16, e.g. 0 stays 0,
        // 10 becomes 16 and 32 becomes 48; n wins when larger, and limit caps only the extra room.
        int64_t grown = (static_cast<int64_t>(v.capacity) * 3 / 2 + 15) & ~int64_t{15};
        int64_t capacity = std::max<int64_t>(n, std::min<int64_t>(grown, limit));
        reallocate(v, static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX)));
    }
    // Zeroes only the slots from the old count up to n, since slots beyond count can still hold
    // bytes from earlier use.
    std::memset(vectorSlot(v, v.count), 0, static_cast<size_t>(n - v.count) * v.elementSize);
    v.count = n;
}

void vectorSetElementSize(ElementVector& v, int32_t size) {
    if (v.elementSize == size) return;
    if (!v.storage) {
        v.elementSize = size;
        return;
    }
    // Copies the smaller of the two widths per element into a fresh vector, so narrowing drops
    // trailing bytes and widening leaves zeros after them.
    ElementVector wider{nullptr, 0, 0, size};
    vectorExtend(wider, v.count);
    int32_t common = std::min(size, v.elementSize);
    for (int32_t i = 0; i < v.count; ++i) std::memcpy(vectorSlot(wider, i), vectorSlot(v, i), common);
    vectorFreeStorage(v);
    v = wider;
}

void vectorFreeStorage(ElementVector& v) {
    if (v.storage) memFree(v.storage, storageBytes(v.capacity, v.elementSize));
    v.storage = nullptr;
    v.count = v.capacity = 0;
}

ElementVector* vectorNew() {
    auto* v = static_cast<ElementVector*>(memAllocate(sizeof(ElementVector)));
    *v = ElementVector{nullptr, 0, 0, 4};
    return v;
}

void vectorDelete(ElementVector* v) {
    if (!v) return;
    vectorFreeStorage(*v);
    memFree(v, sizeof(ElementVector));
}

}  // namespace rt
