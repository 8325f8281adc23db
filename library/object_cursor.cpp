#include "library/object_cursor.h"

#include <vector>

namespace rt {
namespace {

// Fields of the 32-byte instance.
constexpr int32_t kRead = 24;      // std::vector<ObjectInstance*>*: objects read so far (held)
constexpr int32_t kPosition = 28;  // how many of them NextObject has handed out

template <typename T>
T& field(ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(o) + offset);
}

std::vector<ObjectInstance*>& readObjects(ObjectInstance* cursor) {
    auto*& read = field<std::vector<ObjectInstance*>*>(cursor, kRead);
    if (!read) read = new std::vector<ObjectInstance*>();
    return *read;
}

// Reads one more object through the application's "NextObject" event; false
// at the end (no handler, or the handler answered nil).
bool readOne(ObjectInstance* cursor) {
    void* handler = findEventHandler(cursor, "NextObject");
    if (!handler) return false;
    ObjRef hold = ObjRef::borrow(cursor);
    ObjectInstance* next = reinterpret_cast<ObjectInstance* (*)(ObjectInstance*)>(handler)(cursor);
    if (!next) return false;
    readObjects(cursor).push_back(next);  // the handler's reference is kept
    return true;
}

ObjectInstance* withReference(ObjectInstance* o) {
    lockObject(o);
    return o;
}

}  // namespace
}  // namespace rt

extern "C" {
using namespace rt;

int32_t objectCursorCountGetter(ObjectInstance* cursor, int32_t) {
    if (!cursor) return 0;
    while (readOne(cursor)) {
    }
    return static_cast<int32_t>(readObjects(cursor).size());
}

ObjectInstance* ObjectCursorNextObject(ObjectInstance* cursor) {
    if (!cursor) return nullptr;
    int32_t& position = field<int32_t>(cursor, kPosition);
    if (static_cast<size_t>(position) >= readObjects(cursor).size() && !readOne(cursor)) return nullptr;
    return withReference(readObjects(cursor)[size_t(position++)]);
}

ObjectInstance* ObjectCursorGetItem(ObjectInstance* cursor, int32_t index) {
    if (!cursor || index < 1) return nullptr;
    while (readObjects(cursor).size() < static_cast<size_t>(index))
        if (!readOne(cursor)) return nullptr;
    return withReference(readObjects(cursor)[size_t(index - 1)]);
}

void objectCursorDestructor(ObjectInstance* cursor, ClassRecord*) {
    auto*& read = field<std::vector<ObjectInstance*>*>(cursor, kRead);
    if (!read) return;
    std::vector<ObjectInstance*> objects = std::move(*read);
    delete read;
    read = nullptr;
    for (ObjectInstance* o : objects) unlockObject(o);
}
}
