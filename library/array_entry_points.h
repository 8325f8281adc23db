// Entry points of arrays and fast boolean arrays, as compiled code calls them.
// Index errors raise OutOfBoundsException; a read that raised yields 0, 0.0 or
// nil if control comes back.
#pragma once

#include <cstdint>

#include "object/string_value.h"

extern "C" {
// Returns an array with no dimensions and no storage; RuntimeArrayCreateAddIndex then gives it its
// dimensions.
void* RuntimeCreateArray();
void RuntimeArrayCreateAddIndex(void* arr, int32_t lo, int32_t hi);
int32_t RuntimeUBound(void* arr);
// Only Int, String and Object forms exist for redim, dispose and remove; there the kind matters
// only for releasing strings and objects.
void RuntimeRedimIntArrayLevel(void* arr, int32_t level, int32_t bound);
void RuntimeRedimStringArrayLevel(void* arr, int32_t level, int32_t bound);
void RuntimeRedimObjectArrayLevel(void* arr, int32_t level, int32_t bound);
// Disposal frees the array, so the pointer is dead afterwards.
void RuntimeDisposeIntArray(void* arr);
void RuntimeDisposeStringArray(void* arr);
void RuntimeDisposeObjectArray(void* arr);

// List operations act on the first dimension, and an append makes a dimensionless array
// one-dimensional.
void RuntimeIntArrayAppend(void* arr, int32_t v);
void RuntimeSingleArrayAppend(void* arr, double v);
void RuntimeDoubleArrayAppend(void* arr, double v);
void RuntimeStringArrayAppend(void* arr, StringValue* v);
void RuntimeObjectArrayAppend(void* arr, void* v);
// Single and Double values both pass as double.
void RuntimeIntArrayInsert(void* arr, int32_t i, int32_t v);
void RuntimeSingleArrayInsert(void* arr, int32_t i, double v);
void RuntimeDoubleArrayInsert(void* arr, int32_t i, double v);
void RuntimeStringArrayInsert(void* arr, int32_t i, StringValue* v);
void RuntimeObjectArrayInsert(void* arr, int32_t i, void* v);
void RuntimeIntArrayRemove(void* arr, int32_t i);
void RuntimeStringArrayRemove(void* arr, int32_t i);
void RuntimeObjectArrayRemove(void* arr, int32_t i);
void RuntimeIntArraySort(void* arr);
void RuntimeSingleArraySort(void* arr);
void RuntimeDoubleArraySort(void* arr);
void RuntimeStringArraySort(void* arr);

// Direct access takes a zero-based index into an array of exactly one dimension.
int32_t RuntimeDirectReadIntArray(void* arr, int32_t i);
double RuntimeDirectReadSingleArray(void* arr, int32_t i);
double RuntimeDirectReadDoubleArray(void* arr, int32_t i);
StringValue* RuntimeDirectReadStringArray(void* arr, int32_t i);
void* RuntimeDirectReadObjectArray(void* arr, int32_t i);
// Direct writes grow the stored prefix as needed; strings and objects are retained.
void RuntimeDirectWriteIntArray(void* arr, int32_t i, int32_t v);
void RuntimeDirectWriteSingleArray(void* arr, int32_t i, double v);
void RuntimeDirectWriteDoubleArray(void* arr, int32_t i, double v);
void RuntimeDirectWriteStringArray(void* arr, int32_t i, StringValue* v);
void RuntimeDirectWriteObjectArray(void* arr, int32_t i, void* v);

// A write finish needs a path that exists, which only the write forms of Start and AddIndex
// create.
void RuntimeArrayStartReadAccess(void* arr, int32_t i);
void RuntimeArrayStartWriteAccess(void* arr, int32_t i);
void RuntimeArrayAddReadIndex(void* arr, int32_t i);
void RuntimeArrayAddWriteIndex(void* arr, int32_t i);
// The final index of an indexed read; it ends the access whether or not it succeeds.
int32_t RuntimeReadIntArray(void* arr, int32_t i);
double RuntimeReadSingleArray(void* arr, int32_t i);
double RuntimeReadDoubleArray(void* arr, int32_t i);
StringValue* RuntimeReadStringArray(void* arr, int32_t i);
void* RuntimeReadObjectArray(void* arr, int32_t i);
void RuntimeWriteIntArray(void* arr, int32_t i, int32_t v);
void RuntimeWriteSingleArray(void* arr, int32_t i, double v);
void RuntimeWriteDoubleArray(void* arr, int32_t i, double v);
void RuntimeWriteStringArray(void* arr, int32_t i, StringValue* v);
void RuntimeWriteObjectArray(void* arr, int32_t i, void* v);

// Booleans pass as int32_t.
void* RuntimeCreateFastBooleanArray(int32_t bound);
void RuntimeDisposeFastBooleanArray(void* arr);
int32_t RuntimeFastArrayUBound(void* arr);
void RuntimeRedimFastBoolArray(void* arr, int32_t bound);
int32_t RuntimeFastReadBoolArray(void* arr, int32_t i);
void RuntimeFastWriteBoolArray(void* arr, int32_t i, int32_t v);
void RuntimeFastBooleanArrayAppend(void* arr, int32_t v);
void RuntimeFastBooleanArrayInsert(void* arr, int32_t i, int32_t v);
void RuntimeFastBooleanArrayRemove(void* arr, int32_t i);
}
