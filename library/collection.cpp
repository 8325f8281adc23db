/*
 * Stores a collection's entries in an element vector whose slots point to separately allocated
 * {key, value} records. The vector is created on the first append and reached through a pointer
 * field at a fixed offset in the object. Appending locks the key and value, lookups scan from the
 * first entry, and removals close the gap with memmove before the entry's references are released.
 * The destructor clears the field before releasing anything, so code run by a release sees an
 * empty collection.
 */
#include "library/collection.h"

#include <cstring>

#include "library/element_vector.h"
#include "object/builtin_layouts.h"
#include "object/memory.h"

namespace rt {
namespace {

struct CollectionEntry {
    StringValue* key;
    ObjectInstance* value;
};

// Returns a reference, so callers can install a new vector as well as read it; null means nothing
// was ever appended.
ElementVector*& entriesField(const ObjectInstance* c) {
    return *reinterpret_cast<ElementVector**>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(c)) +
                                              layout::collection::Entries);
}

CollectionEntry*& entryAt(const ElementVector& v, int32_t i) { return *reinterpret_cast<CollectionEntry**>(vectorSlot(v, i)); }

// Folds only a-z (by subtracting 32), so "Key" matches "KEY" while bytes from 128 up must be
// identical; different lengths never match.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// Scans from index 0, so the earliest of repeated keys wins; -1 when nothing matches or no vector
// exists.
int32_t findKey(const ObjectInstance* c, std::string_view key) {
    const ElementVector* v = entriesField(c);
    if (!v) return -1;
    for (int32_t i = 0; i < v->count; ++i)
        if (asciiEqualNoCase(strView(entryAt(*v, i)->key), key)) return i;
    return -1;
}

void releaseEntry(CollectionEntry* e) {
    strUnlock(e->key);
    unlockObject(e->value);
    memFree(e, sizeof(CollectionEntry));
}

void removeEntry(ObjectInstance* c, int32_t i) {
    ElementVector& v = *entriesField(c);
    CollectionEntry* e = entryAt(v, i);
    // Moves the count-i-1 later pointers down one slot; removing the last entry moves zero bytes.
    std::memmove(vectorSlot(v, i), vectorSlot(v, i + 1), static_cast<size_t>(v.count - i - 1) * v.elementSize);
    --v.count;
    releaseEntry(e);  // last: releasing the value may run code that looks at the collection
}

}  // namespace

int32_t collectionSize(const ObjectInstance* c) {
    const ElementVector* v = entriesField(c);
    return v ? v->count : 0;
}

void collectionAppend(ObjectInstance* c, ObjectInstance* value, StringValue* key) {
    ElementVector*& v = entriesField(c);
    if (!v) v = vectorNew();
    auto* e = static_cast<CollectionEntry*>(memAllocate(sizeof(CollectionEntry)));
    strLock(key);
    lockObject(value);
    *e = CollectionEntry{key, value};
    // The new slot is zero-filled by the extend, then given the record's pointer.
    vectorExtend(*v, v->count + 1);
    entryAt(*v, v->count - 1) = e;
}

bool collectionItemAt(const ObjectInstance* c, int32_t index, ObjectInstance** out) {
    *out = nullptr;
    if (index < 1 || index > collectionSize(c)) return false;
    *out = entryAt(*entriesField(c), index - 1)->value;
    lockObject(*out);
    return true;
}

ObjectInstance* collectionItemByKey(const ObjectInstance* c, std::string_view key) {
    int32_t i = findKey(c, key);
    if (i < 0) return nullptr;
    ObjectInstance* o = entryAt(*entriesField(c), i)->value;
    lockObject(o);
    return o;
}

bool collectionRemoveAt(ObjectInstance* c, int32_t index) {
    if (index < 1 || index > collectionSize(c)) return false;
    removeEntry(c, index - 1);
    return true;
}

void collectionRemoveByKey(ObjectInstance* c, std::string_view key) {
    int32_t i = findKey(c, key);
    if (i >= 0) removeEntry(c, i);
}

void collectionDestructor(ObjectInstance* c, ClassRecord*) {
    ElementVector*& v = entriesField(c);
    if (!v) return;
    ElementVector* entries = v;
    v = nullptr;
    for (int32_t i = 0; i < entries->count; ++i) releaseEntry(entryAt(*entries, i));
    vectorDelete(entries);
}

}  // namespace rt
