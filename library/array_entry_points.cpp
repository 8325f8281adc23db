// Entry points of arrays: argument conversion, and OutOfBoundsException for
// every operation the array code refuses.
#include "library/array_entry_points.h"

#include "library/array_object.h"
#include "object/object.h"

using rt::ArrayObject;
using rt::ElementKind;
using rt::ElementValue;

namespace {

// Arrays reach these entry points untyped and the cast checks nothing, so arr has to be nil or an
// array from RuntimeCreateArray.
ArrayObject* asArray(void* arr) { return static_cast<ArrayObject*>(arr); }

// The list, shape and direct functions accept a nil array without refusal, while the indexed ones
// refuse it, so only indexed access to nil raises here.
void check(bool ok) {
    if (!ok) rt::raiseBuiltinException(rt::BuiltinException::OutOfBounds);
}

// Each builder value-initializes the union first, so an int fills 4 of its 8 bytes and the rest
// are zero rather than undefined.
ElementValue intValue(int32_t v) { ElementValue e{}; e.i = v; return e; }
ElementValue doubleValue(double v) { ElementValue e{}; e.d = v; return e; }
ElementValue stringValue(StringValue* v) { ElementValue e{}; e.s = v; return e; }
ElementValue objectValue(void* v) { ElementValue e{}; e.o = static_cast<ObjectInstance*>(v); return e; }

// The array code clears out before any check, which is where the zero of a refused read comes
// from.
ElementValue directRead(void* arr, int32_t i, ElementKind kind) {
    ElementValue out;
    check(rt::arrayDirectRead(asArray(arr), i, kind, &out));
    return out;
}

// A read over a path never written gives zero without creating storage.
ElementValue finishRead(void* arr, int32_t i, ElementKind kind) {
    ElementValue out;
    check(rt::arrayFinishRead(asArray(arr), i, kind, &out));
    return out;
}

}  // namespace

extern "C" {

// ---- creation and shape ----
void* RuntimeCreateArray() { return rt::arrayCreate(); }
// Adds one dimension of bound hi - lo, clamped, e.g. lo 1, hi 10 gives bound 9 with indices 0 to
// 9; refused once elements are stored or 20 dimensions exist.
void RuntimeArrayCreateAddIndex(void* arr, int32_t lo, int32_t hi) { check(rt::arrayAddDimension(asArray(arr), lo, hi)); }
// A nil array gives -1, the same as an empty one.
int32_t RuntimeUBound(void* arr) { return arr ? asArray(arr)->bounds[0] : -1; }

// Redim sets one level's bound and drops stored elements past it; the kind tells whether dropped
// last-level values are released.
void RuntimeRedimIntArrayLevel(void* arr, int32_t level, int32_t bound) {
    check(rt::arrayRedimLevel(asArray(arr), level, bound, ElementKind::Int));
}
void RuntimeRedimStringArrayLevel(void* arr, int32_t level, int32_t bound) {
    check(rt::arrayRedimLevel(asArray(arr), level, bound, ElementKind::String));
}
void RuntimeRedimObjectArrayLevel(void* arr, int32_t level, int32_t bound) {
    check(rt::arrayRedimLevel(asArray(arr), level, bound, ElementKind::Object));
}

// Frees the array itself as well, so the variable must not use it afterwards.
void RuntimeDisposeIntArray(void* arr) { rt::arrayDispose(asArray(arr), ElementKind::Int); }
void RuntimeDisposeStringArray(void* arr) { rt::arrayDispose(asArray(arr), ElementKind::String); }
void RuntimeDisposeObjectArray(void* arr) { rt::arrayDispose(asArray(arr), ElementKind::Object); }

// ---- list operations ----
void RuntimeIntArrayAppend(void* arr, int32_t v) { check(rt::arrayAppend(asArray(arr), ElementKind::Int, intValue(v))); }
// Single values travel as double and are narrowed to float when stored in a 4-byte slot.
void RuntimeSingleArrayAppend(void* arr, double v) { check(rt::arrayAppend(asArray(arr), ElementKind::Single, doubleValue(v))); }
void RuntimeDoubleArrayAppend(void* arr, double v) { check(rt::arrayAppend(asArray(arr), ElementKind::Double, doubleValue(v))); }
void RuntimeStringArrayAppend(void* arr, StringValue* v) {
    check(rt::arrayAppend(asArray(arr), ElementKind::String, stringValue(v)));
}
void RuntimeObjectArrayAppend(void* arr, void* v) { check(rt::arrayAppend(asArray(arr), ElementKind::Object, objectValue(v))); }

// i must lie within the current bounds, so inserting at bound + 1 is refused and append is the way
// to add at the end.
void RuntimeIntArrayInsert(void* arr, int32_t i, int32_t v) {
    check(rt::arrayInsert(asArray(arr), i, ElementKind::Int, intValue(v)));
}
void RuntimeSingleArrayInsert(void* arr, int32_t i, double v) {
    check(rt::arrayInsert(asArray(arr), i, ElementKind::Single, doubleValue(v)));
}
void RuntimeDoubleArrayInsert(void* arr, int32_t i, double v) {
    check(rt::arrayInsert(asArray(arr), i, ElementKind::Double, doubleValue(v)));
}
void RuntimeStringArrayInsert(void* arr, int32_t i, StringValue* v) {
    check(rt::arrayInsert(asArray(arr), i, ElementKind::String, stringValue(v)));
}
void RuntimeObjectArrayInsert(void* arr, int32_t i, void* v) {
    check(rt::arrayInsert(asArray(arr), i, ElementKind::Object, objectValue(v)));
}

// Removal shortens the first dimension by one; an element beyond the stored prefix has nothing to
// release.
void RuntimeIntArrayRemove(void* arr, int32_t i) { check(rt::arrayRemove(asArray(arr), i, ElementKind::Int)); }
void RuntimeStringArrayRemove(void* arr, int32_t i) { check(rt::arrayRemove(asArray(arr), i, ElementKind::String)); }
void RuntimeObjectArrayRemove(void* arr, int32_t i) { check(rt::arrayRemove(asArray(arr), i, ElementKind::Object)); }

// Sorting first stores the whole logical size, so unstored elements take part as zero values.
void RuntimeIntArraySort(void* arr) { check(rt::arraySort(asArray(arr), ElementKind::Int)); }
void RuntimeSingleArraySort(void* arr) { check(rt::arraySort(asArray(arr), ElementKind::Single)); }
void RuntimeDoubleArraySort(void* arr) { check(rt::arraySort(asArray(arr), ElementKind::Double)); }
void RuntimeStringArraySort(void* arr) { check(rt::arraySort(asArray(arr), ElementKind::String)); }

// ---- direct access ----
int32_t RuntimeDirectReadIntArray(void* arr, int32_t i) { return directRead(arr, i, ElementKind::Int).i; }
// Works only on arrays of exactly one dimension; a string or object read hands back a new
// reference.
double RuntimeDirectReadSingleArray(void* arr, int32_t i) { return directRead(arr, i, ElementKind::Single).d; }
double RuntimeDirectReadDoubleArray(void* arr, int32_t i) { return directRead(arr, i, ElementKind::Double).d; }
StringValue* RuntimeDirectReadStringArray(void* arr, int32_t i) { return directRead(arr, i, ElementKind::String).s; }
void* RuntimeDirectReadObjectArray(void* arr, int32_t i) { return directRead(arr, i, ElementKind::Object).o; }

// A write past the stored prefix grows storage to the element, or up to 16 beyond it while that
// stays within the bound.
void RuntimeDirectWriteIntArray(void* arr, int32_t i, int32_t v) {
    check(rt::arrayDirectWrite(asArray(arr), i, ElementKind::Int, intValue(v)));
}
void RuntimeDirectWriteSingleArray(void* arr, int32_t i, double v) {
    check(rt::arrayDirectWrite(asArray(arr), i, ElementKind::Single, doubleValue(v)));
}
void RuntimeDirectWriteDoubleArray(void* arr, int32_t i, double v) {
    check(rt::arrayDirectWrite(asArray(arr), i, ElementKind::Double, doubleValue(v)));
}
void RuntimeDirectWriteStringArray(void* arr, int32_t i, StringValue* v) {
    check(rt::arrayDirectWrite(asArray(arr), i, ElementKind::String, stringValue(v)));
}
void RuntimeDirectWriteObjectArray(void* arr, int32_t i, void* v) {
    check(rt::arrayDirectWrite(asArray(arr), i, ElementKind::Object, objectValue(v)));
}

// ---- indexed access ----
void RuntimeArrayStartReadAccess(void* arr, int32_t i) { check(rt::arrayStartAccess(asArray(arr), i, false)); }
void RuntimeArrayStartWriteAccess(void* arr, int32_t i) { check(rt::arrayStartAccess(asArray(arr), i, true)); }
void RuntimeArrayAddReadIndex(void* arr, int32_t i) { check(rt::arrayAddAccessIndex(asArray(arr), i, false)); }
void RuntimeArrayAddWriteIndex(void* arr, int32_t i) { check(rt::arrayAddAccessIndex(asArray(arr), i, true)); }

// Refused unless the preceding calls reached the last level; a two-dimensional read is Start
// followed directly by Read.
int32_t RuntimeReadIntArray(void* arr, int32_t i) { return finishRead(arr, i, ElementKind::Int).i; }
double RuntimeReadSingleArray(void* arr, int32_t i) { return finishRead(arr, i, ElementKind::Single).d; }
double RuntimeReadDoubleArray(void* arr, int32_t i) { return finishRead(arr, i, ElementKind::Double).d; }
StringValue* RuntimeReadStringArray(void* arr, int32_t i) { return finishRead(arr, i, ElementKind::String).s; }
void* RuntimeReadObjectArray(void* arr, int32_t i) { return finishRead(arr, i, ElementKind::Object).o; }

// A write needs a path begun with the write forms of Start and AddIndex, which create missing
// sub-vectors.
void RuntimeWriteIntArray(void* arr, int32_t i, int32_t v) {
    check(rt::arrayFinishWrite(asArray(arr), i, ElementKind::Int, intValue(v)));
}
void RuntimeWriteSingleArray(void* arr, int32_t i, double v) {
    check(rt::arrayFinishWrite(asArray(arr), i, ElementKind::Single, doubleValue(v)));
}
void RuntimeWriteDoubleArray(void* arr, int32_t i, double v) {
    check(rt::arrayFinishWrite(asArray(arr), i, ElementKind::Double, doubleValue(v)));
}
void RuntimeWriteStringArray(void* arr, int32_t i, StringValue* v) {
    check(rt::arrayFinishWrite(asArray(arr), i, ElementKind::String, stringValue(v)));
}
void RuntimeWriteObjectArray(void* arr, int32_t i, void* v) {
    check(rt::arrayFinishWrite(asArray(arr), i, ElementKind::Object, objectValue(v)));
}

}  // extern "C"
