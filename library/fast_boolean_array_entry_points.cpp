// Entry points of fast boolean arrays. A nil array reads as empty and ignores
// changes; index errors raise OutOfBoundsException.
#include "library/array_entry_points.h"
#include "library/fast_boolean_array.h"
#include "object/object.h"

using rt::FastBooleanArray;

namespace {

FastBooleanArray* asArray(void* arr) { return static_cast<FastBooleanArray*>(arr); }

void check(bool ok) {
    if (!ok) rt::raiseBuiltinException(rt::BuiltinException::OutOfBounds);
}

}  // namespace

extern "C" {

void* RuntimeCreateFastBooleanArray(int32_t bound) { return rt::fastBooleanCreate(bound); }
void RuntimeDisposeFastBooleanArray(void* arr) { rt::fastBooleanDispose(asArray(arr)); }
int32_t RuntimeFastArrayUBound(void* arr) { return arr ? rt::fastBooleanCount(asArray(arr)) - 1 : -1; }

void RuntimeRedimFastBoolArray(void* arr, int32_t bound) {
    if (arr) rt::fastBooleanRedim(asArray(arr), bound);
}

int32_t RuntimeFastReadBoolArray(void* arr, int32_t i) {
    uint8_t v = 0;
    check(!arr || rt::fastBooleanRead(asArray(arr), i, &v));
    return v;
}

// A Boolean arrives in a 32-bit slot; its low byte is the value.
void RuntimeFastWriteBoolArray(void* arr, int32_t i, int32_t v) {
    check(!arr || rt::fastBooleanWrite(asArray(arr), i, static_cast<uint8_t>(v)));
}

void RuntimeFastBooleanArrayAppend(void* arr, int32_t v) {
    if (arr) rt::fastBooleanAppend(asArray(arr), static_cast<uint8_t>(v));
}

void RuntimeFastBooleanArrayInsert(void* arr, int32_t i, int32_t v) {
    check(!arr || rt::fastBooleanInsert(asArray(arr), i, static_cast<uint8_t>(v)));
}

void RuntimeFastBooleanArrayRemove(void* arr, int32_t i) { check(!arr || rt::fastBooleanRemove(asArray(arr), i)); }

}  // extern "C"
