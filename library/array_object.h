// Arrays: the value of every array variable of compiled code.
//
// An array object owns one element vector (dimension level 0). A vector of a
// level below the last holds pointers to sub-vectors, created when first
// written through; the last level holds the values. Storage is lazy: the
// stored prefix (count) may be shorter than the logical size (bound + 1), and
// elements beyond it read as 0, 0.0, the empty string or nil.
//
// The operations here report an index error by their result (false) and leave
// the array unchanged; the entry points turn that into OutOfBoundsException.
// Arrays are not runtime objects: the variable owns its array and compiled
// code disposes of it explicitly.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

struct ElementVector {
    uint8_t* storage;     // null until the first element is stored
    int32_t count;        // elements stored (the prefix)
    int32_t capacity;     // elements the storage can hold
    int32_t elementSize;  // 4, or 8 for Double elements
};

constexpr int kMaxArrayDimensions = 20;

struct ArrayObject {
    ElementVector vector;  // level 0
    int32_t dimensions;
    int32_t bounds[kMaxArrayDimensions];  // upper bound per level; -1 is empty
    int32_t accessLevel;                  // level the access in progress has reached
    ElementVector* accessCursor;          // vector reached so far, or null
};

enum class ElementKind { Int, Single, Double, String, Object };

// What a value of each kind looks like while it passes through the array code.
union ElementValue {
    int32_t i;
    double d;
    StringValue* s;
    ObjectInstance* o;
};

// A nil array is ignored by shape changes, list operations and direct access
// (reads give 0, 0.0 or nil); indexed access refuses it.

// ---- creation, shape, disposal ----
ArrayObject* arrayCreate();
// Appends a dimension of bound hi - lo; false when 20 dimensions exist or
// elements are already stored.
bool arrayAddDimension(ArrayObject* arr, int32_t lo, int32_t hi);
// Frees every sub-vector and the storage and releases String/Object values of
// the last level (kind Int, Single and Double release nothing), then the array.
void arrayDispose(ArrayObject* arr, ElementKind kind);
// Sets the bound of one level and trims the stored vectors of that level.
// False for a level outside the array's dimensions.
bool arrayRedimLevel(ArrayObject* arr, int32_t level, int32_t bound, ElementKind kind);

// ---- one-dimensional list operations (first dimension) ----
// Strings and objects are retained on the way in; the caller keeps its reference.
bool arrayAppend(ArrayObject* arr, ElementKind kind, ElementValue v);
bool arrayInsert(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v);
bool arrayRemove(ArrayObject* arr, int32_t i, ElementKind kind);
bool arraySort(ArrayObject* arr, ElementKind kind);

// ---- direct access of one-dimensional arrays ----
// Reads hand out a new reference for strings and objects.
bool arrayDirectRead(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue* out);
bool arrayDirectWrite(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v);

// ---- indexed access of arrays of two or more dimensions ----
bool arrayStartAccess(ArrayObject* arr, int32_t i, bool forWrite);
bool arrayAddAccessIndex(ArrayObject* arr, int32_t i, bool forWrite);
bool arrayFinishRead(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue* out);
bool arrayFinishWrite(ArrayObject* arr, int32_t i, ElementKind kind, ElementValue v);

}  // namespace rt
