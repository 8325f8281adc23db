/*
 * Keeps arrays as a tree of ElementVectors: levels above the last hold sub-vector pointers, the
 * last holds 4- or 8-byte values, and the stored prefix grows only as far as writes reach. Strings
 * and objects are retained when stored or read and released when overwritten, trimmed, removed or
 * disposed, with ElementKind choosing slot layout and release. List operations and direct access
 * work on level 0. Indexed access is a sequence: arrayStartAccess takes the first index,
 * arrayAddAccessIndex each middle one, and arrayFinishRead or arrayFinishWrite the last, carrying
 * the path in accessLevel and accessCursor between calls.
 */
#include "library/array_object.h"

#include <cstring>

#include "library/element_vector.h"
#include "object/memory.h"

namespace rt {

bool arraySortVector(ElementVector& v, ElementKind kind);  // array_sort.cpp

namespace {

// Only these kinds store references that must be released; numbers are plain bytes.
bool holdsReferences(ElementKind kind) { return kind == ElementKind::String || kind == ElementKind::Object; }

void releaseValue(ElementKind kind, const uint8_t* slot) {
    if (kind == ElementKind::String) strUnlock(*reinterpret_cast<StringValue* const*>(slot));
    else if (kind == ElementKind::Object) unlockObject(*reinterpret_cast<ObjectInstance* const*>(slot));
}

// Double values need 8-byte slots while every other kind keeps 4 bytes, so the operations call
// this before touching a vector's slots.
void prepareVector(ElementVector& v, ElementKind kind) {
    if (kind == ElementKind::Double) vectorSetElementSize(v, 8);
}

// Elements beyond the stored prefix read as zero; a stored string or object is retained, so the
// caller owns the reference it gets.
ElementValue readSlot(const ElementVector& v, int32_t i, ElementKind kind) {
    ElementValue out{};
    out.d = 0;
    if (i >= v.count) return out;
    const uint8_t* slot = vectorSlot(v, i);
    switch (kind) {
    case ElementKind::Int: std::memcpy(&out.i, slot, 4); break;
    case ElementKind::Single: { float f; std::memcpy(&f, slot, 4); out.d = f; break; }
    case ElementKind::Double: std::memcpy(&out.d, slot, 8); break;
    case ElementKind::String: std::memcpy(&out.s, slot, 4); strLock(out.s); break;
    case ElementKind::Object: std::memcpy(&out.o, slot, 4); lockObject(out.o); break;
    }
    return out;
}

// Stores v over the element at i (i < count), retaining the new reference
// before the old one goes.
void storeSlot(ElementVector& v, int32_t i, ElementKind kind, ElementValue value) {
    uint8_t* slot = vectorSlot(v, i);
    switch (kind) {
    case ElementKind::Int: std::memcpy(slot, &value.i, 4); break;
    case ElementKind::Single: { float f = static_cast<float>(value.d); std::memcpy(slot, &f, 4); break; }
    case ElementKind::Double: std::memcpy(slot, &value.d, 8); break;
    // Locking first keeps a string alive when it is stored over itself.
    case ElementKind::String: strLock(value.s); releaseValue(kind, slot); std::memcpy(slot, &value.s, 4); break;
    case ElementKind::Object: lockObject(value.o); releaseValue(kind, slot); std::memcpy(slot, &value.o, 4); break;
    }
}

// In a vector above the last level each slot is a sub-vector pointer, null where none was created.
ElementVector*& subVectorAt(const ElementVector& v, int32_t i) { return *reinterpret_cast<ElementVector**>(vectorSlot(v, i)); }

// An array with no dimensions is treated as having level 0 as its last.
int32_t lastLevel(const ArrayObject* arr) { return arr->dimensions > 0 ? arr->dimensions - 1 : 0; }

// Releases and frees everything at index from and beyond in a vector of level.
void trimVector(ElementVector& v, int32_t level, int32_t last, int32_t from, ElementKind kind);

void disposeVectorContents(ElementVector& v, int32_t level, int32_t last, ElementKind kind) {
    trimVector(v, level, last, 0, kind);
    vectorFreeStorage(v);
}

// E.g. count 5, from 2: indices 2 to 4 are released or their sub-trees freed and count becomes 2,
// while capacity stays.
void trimVector(ElementVector& v, int32_t level, int32_t last, int32_t from, ElementKind kind) {
    if (from < 0) from = 0;
    if (v.count <= from) return;
    for (int32_t i = from; i < v.count; ++i) {
        if (level < last) {
            if (ElementVector* sub = subVectorAt(v, i)) {
                disposeVectorContents(*sub, level + 1, last, kind);
                vectorDelete(sub);
            }
        } else if (holdsReferences(kind)) {
            releaseValue(kind, vectorSlot(v, i));
        }
    }
    v.count = from;
}

// Visits the vectors of target level below v (of level) and trims them.
void redimVectors(ElementVector& v, int32_t level, int32_t target, int32_t last, int32_t bound, ElementKind kind) {
    // bound + 1 is the first index past the new bound, so bound 3 drops everything from index 4
    // and bound -1 empties the vectors.
    if (level == target) {
        trimVector(v, level, last, bound + 1, kind);
        return;
    }
    // Only stored, non-null sub-vectors are visited; missing branches have nothing to trim.
    for (int32_t i = 0; i < v.count; ++i)
        if (ElementVector* sub = subVectorAt(v, i)) redimVectors(*sub, level + 1, target, last, bound, kind);
}

bool inBounds(int32_t i, int32_t bound) { return i >= 0 && i <= bound; }

// One-dimensional list operations need level 0 to hold values.
bool isListShaped(const ArrayObject* arr) { return arr->dimensions <= 1; }

// Clears the path of an indexed access, so a later finish without a new start is refused.
void endAccess(ArrayObject* arr) {
    arr->accessLevel = 0;
    arr->accessCursor = nullptr;
}

// The sub-vector at i of the vector for a write step, created when missing.
ElementVector* writableSubVector(ElementVector& v, int32_t i, int32_t bound) {
    vectorExtend(v, i + 1, bound + 1);
    ElementVector*& sub = subVectorAt(v, i);
    if (!sub) sub = vectorNew();
    return sub;
}

// Reads never create storage; a path past the stored prefix yields null.
ElementVector* readableSubVector(const ElementVector& v, int32_t i) { return i < v.count ? subVectorAt(v, i) : nullptr; }

}  // namespace

ArrayObject* arrayCreate() {
    auto* arr = static_cast<ArrayObject*>(memAllocate(sizeof(ArrayObject)));
    arr->vector = ElementVector{nullptr, 0, 0, 4};
    arr->dimensions = 0;
    for (int32_t& b : arr->bounds) b = -1;
    arr->accessLevel = 0;
    arr->accessCursor = nullptr;
    return arr;
}

// A nil array is accepted without effect, so no exception is raised.
bool arrayAddDimension(ArrayObject* arr, int32_t lo, int32_t hi) {
    if (!arr) return true;
    // Stored values of a level would turn into sub-vector pointers.
    if (arr->dimensions >= kMaxArrayDimensions || arr->vector.count > 0) return false;
    int64_t bound = static_cast<int64_t>(hi) - lo;  // bound + 1 must not overflow
    // E.g. lo 2, hi 5 gives bound 3 (indices 0 to 3); hi below lo - 1 clamps to -1, and the top
    // clamp keeps bound + 1 within int32.
    arr->bounds[arr->dimensions++] = bound < -1 ? -1 : bound > INT32_MAX - 1 ? INT32_MAX - 1 : static_cast<int32_t>(bound);
    return true;
}

void arrayDispose(ArrayObject* arr, ElementKind kind) {
    if (!arr) return;
    disposeVectorContents(arr->vector, 0, lastLevel(arr), kind);
    memFree(arr, sizeof(ArrayObject));
}

bool arrayRedimLevel(ArrayObject* arr, int32_t level, int32_t bound, ElementKind kind) {
    if (!arr) return true;
    if (level < 0 || level >= arr->dimensions) return false;
    bound = bound < -1 ? -1 : bound > INT32_MAX - 1 ? INT32_MAX - 1 : bound;  // bound + 1 must not overflow
    arr->bounds[level] = bound;
    redimVectors(arr->vector, 0, level, lastLevel(arr), bound, kind);
    return true;
}

bool arrayAppend(ArrayObject* arr, ElementKind kind, ElementValue v) {
    if (!arr) return true;
    // Refused for two or more dimensions and when the bound could no longer grow.
    if (!isListShaped(arr) || arr->bounds[0] >= INT32_MAX - 1) return false;
    prepareVector(arr->vector, kind);
    // E.g. bound 4 becomes 5, the prefix grows to 6 and the value goes to index 5; a dimensionless
    // array becomes one-dimensional.
    int32_t bound = ++arr->bounds[0];
    arr->dimensions = 1;
    vectorExtend(arr->vector, bound + 1);
    storeSlot(arr->vector, bound, kind, v);
    return true;
}

bool arrayInsert(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v) {
    if (!arr) return true;
    if (!isListShaped(arr) || !inBounds(i, arr->bounds[0]) || arr->bounds[0] >= INT32_MAX - 1) return false;
    ElementVector& vec = arr->vector;
    prepareVector(vec, kind);
    ++arr->bounds[0];
    // Past the stored prefix the later elements are all implicit zeros, so shifting them needs no
    // move.
    if (i >= vec.count) {
        vectorExtend(vec, i + 1);
    } else {
        // moved is taken before the prefix grows: count 5, i 1 moves the 4 elements at 1 to 4 up
        // to 2 to 5.
        int32_t moved = vec.count - i;
        vectorExtend(vec, vec.count + 1);
        std::memmove(vectorSlot(vec, i + 1), vectorSlot(vec, i), static_cast<size_t>(moved) * vec.elementSize);
        std::memset(vectorSlot(vec, i), 0, vec.elementSize);  // nothing to release at i now
    }
    storeSlot(vec, i, kind, v);
    return true;
}

bool arrayRemove(ArrayObject* arr, int32_t i, ElementKind kind) {
    if (!arr) return true;
    if (!isListShaped(arr) || !inBounds(i, arr->bounds[0])) return false;
    ElementVector& vec = arr->vector;
    // An element past the prefix was never stored, so only the bound shrinks.
    if (i < vec.count) {
        releaseValue(kind, vectorSlot(vec, i));
        // Shifts the later elements down over the released slot, e.g. count 5, i 1 moves 3
        // elements.
        std::memmove(vectorSlot(vec, i), vectorSlot(vec, i + 1), static_cast<size_t>(vec.count - i - 1) * vec.elementSize);
        --vec.count;
    }
    --arr->bounds[0];
    return true;
}

bool arraySort(ArrayObject* arr, ElementKind kind) {
    if (!arr) return true;
    if (!isListShaped(arr)) return false;
    prepareVector(arr->vector, kind);
    // The whole logical size is stored first so unstored elements are sorted as zeros.
    vectorExtend(arr->vector, arr->bounds[0] + 1);
    return arraySortVector(arr->vector, kind);
}

bool arrayDirectRead(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue* out) {
    out->d = 0;
    if (!arr) return true;
    // Exactly one dimension: a dimensionless array refuses direct access though append accepts it.
    if (arr->dimensions != 1 || !inBounds(i, arr->bounds[0])) return false;
    prepareVector(arr->vector, kind);
    *out = readSlot(arr->vector, i, kind);
    return true;
}

bool arrayDirectWrite(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v) {
    if (!arr) return true;
    if (arr->dimensions != 1 || !inBounds(i, arr->bounds[0])) return false;
    ElementVector& vec = arr->vector;
    prepareVector(vec, kind);
    if (i >= vec.count) {
        int32_t bound = arr->bounds[0];
        // Storage grows by up to 16 beyond i but never past the bound: bound 99, i 10 gives 26
        // stored; i 90 gives 100.
        int32_t extent = i < bound - 15 ? i + 16 : bound + 1;
        vectorExtend(vec, extent, bound + 1);
    }
    storeSlot(vec, i, kind, v);
    return true;
}

bool arrayStartAccess(ArrayObject* arr, int32_t i, bool forWrite) {
    if (!arr) return false;
    endAccess(arr);
    // A new start abandons any earlier unfinished access; one-dimensional arrays use direct access
    // instead.
    if (arr->dimensions < 2 || !inBounds(i, arr->bounds[0])) return false;
    arr->accessLevel = 1;
    // A read start on an unstored path sets a null cursor and continues, so the read later yields
    // zero.
    arr->accessCursor = forWrite ? writableSubVector(arr->vector, i, arr->bounds[0]) : readableSubVector(arr->vector, i);
    return true;
}

bool arrayAddAccessIndex(ArrayObject* arr, int32_t i, bool forWrite) {
    if (!arr) return false;
    int32_t level = arr->accessLevel;
    // Only middle levels take this call: with three dimensions the last level is 2, so start
    // reaches 1, one add reaches 2, and a second add is refused; two dimensions allow none.
    if (level < 1 || level >= lastLevel(arr) || (forWrite && !arr->accessCursor)) {
        endAccess(arr);
        return false;
    }
    // A null read cursor skips the index check but still counts the level.
    if (ElementVector* cursor = arr->accessCursor) {
        if (!inBounds(i, arr->bounds[level])) {
            endAccess(arr);
            return false;
        }
        arr->accessCursor = forWrite ? writableSubVector(*cursor, i, arr->bounds[level]) : readableSubVector(*cursor, i);
    }
    arr->accessLevel = level + 1;
    return true;
}

bool arrayFinishRead(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue* out) {
    out->d = 0;
    if (!arr) return false;
    int32_t level = arr->accessLevel;
    ElementVector* cursor = arr->accessCursor;
    // The access ends before any check, so a refused read leaves no path behind.
    endAccess(arr);
    if (level < 1 || level != lastLevel(arr)) return false;
    // Over a path that does not exist only the String and Object forms check the final index.
    if ((cursor || holdsReferences(kind)) && !inBounds(i, arr->bounds[level])) return false;
    if (cursor) {
        prepareVector(*cursor, kind);
        *out = readSlot(*cursor, i, kind);
    }
    return true;
}

bool arrayFinishWrite(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v) {
    if (!arr) return false;
    int32_t level = arr->accessLevel;
    ElementVector* cursor = arr->accessCursor;
    endAccess(arr);
    // Every refusal comes after the access was ended, so the next access starts afresh.
    if (level < 1 || level != lastLevel(arr) || !cursor || !inBounds(i, arr->bounds[level])) return false;
    prepareVector(*cursor, kind);
    vectorExtend(*cursor, i + 1, arr->bounds[level] + 1);
    storeSlot(*cursor, i, kind, v);
    return true;
}

}  // namespace rt
