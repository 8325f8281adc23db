// Element vectors: the growable storage of one dimension level of an array,
// also used for the entries of a collection.
//
// count is the stored prefix and is what the array rules talk about; the
// capacity grows by half again (in steps of 16 elements) so that element-wise
// growth stays linear, but never beyond the limit the caller gives.
#pragma once

#include <cstdint>

#include "library/array_object.h"

namespace rt {

constexpr int32_t kNoCapacityLimit = INT32_MAX;

inline uint8_t* vectorSlot(const ElementVector& v, int32_t i) { return v.storage + static_cast<size_t>(i) * v.elementSize; }

// Makes count at least n, zero-filling the new elements; the capacity may grow
// beyond n, up to limit (which the caller keeps >= n).
void vectorExtend(ElementVector& v, int32_t n, int32_t limit = kNoCapacityLimit);
// Changes the element size, widening stored 4-byte elements in place of the
// old ones (compiled code never mixes kinds; this only keeps memory safe).
void vectorSetElementSize(ElementVector& v, int32_t size);
// Frees the storage only; elements are the caller's business.
void vectorFreeStorage(ElementVector& v);

ElementVector* vectorNew();
void vectorDelete(ElementVector* v);

}  // namespace rt
