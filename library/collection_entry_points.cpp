// Entry points of collections: indexes count from 1 and raise
// OutOfBoundsException outside 1..count; a nil collection raises
// NilObjectException.
#include "library/collection.h"
#include "library/variant_entry_points.h"

namespace {

// A null handle raises NilObjectException before any collection function sees it.
ObjectInstance* asCollection(void* c) {
    if (!c) rt::raiseBuiltinException(rt::BuiltinException::NilObject);
    return static_cast<ObjectInstance*>(c);
}

void check(bool ok) {
    if (!ok) rt::raiseBuiltinException(rt::BuiltinException::OutOfBounds);
}

}  // namespace

extern "C" {

int32_t collectionCount(void* c) { return rt::collectionSize(asCollection(c)); }

void collectionAdd(void* c, void* value, StringValue* key) {
    rt::collectionAppend(asCollection(c), static_cast<ObjectInstance*>(value), key);
}

// An index outside 1..count raises OutOfBoundsException; a valid item comes back with one extra
// reference.
void* collectionIdxItem(void* c, int32_t index) {
    ObjectInstance* item;
    check(rt::collectionItemAt(asCollection(c), index, &item));
    return item;
}

// Unlike the index forms, a missing key raises nothing and yields a null object.
void* collectionItem(void* c, StringValue* key) { return rt::collectionItemByKey(asCollection(c), rt::strView(key)); }

void collectionIdxRemove(void* c, int32_t index) { check(rt::collectionRemoveAt(asCollection(c), index)); }

// A key that matches nothing leaves the collection unchanged, with no exception.
void collectionKeyRemove(void* c, StringValue* key) { rt::collectionRemoveByKey(asCollection(c), rt::strView(key)); }

}  // extern "C"
