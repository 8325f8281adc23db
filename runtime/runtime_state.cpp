/*
 * Holds the project object table, the application object and its class for start-up to fill and
 * the rest to read. Slots hold ObjRef values; the accessors return the bare pointers.
 */
#include "runtime/runtime_state.h"

namespace rt {
namespace {
std::vector<ObjRef>& projectObjects() {
    // One slot from the start, so slot 0 exists and the count is 0 before any reset.
    static std::vector<ObjRef> table(1);
    return table;
}
ObjRef theApplication;
ClassRecord* theApplicationClass = nullptr;
}  // namespace

void resetProjectObjects(int itemCount) {
    auto& table = projectObjects();
    table.clear();
    // Negative counts give 0; a count of 3 makes slots 0 to 3, items 0 to 2 filling 1 to 3.
    table.resize(static_cast<size_t>(itemCount < 0 ? 0 : itemCount) + 1);
}

void setProjectObject(int index, ObjectInstance* object) {
    auto& table = projectObjects();
    // Indexes outside 1 to count are ignored without effect.
    if (index > 0 && static_cast<size_t>(index) < table.size()) table[index] = ObjRef::borrow(object);
}

ObjectInstance* projectObject(int index) {
    auto& table = projectObjects();
    if (index <= 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
    return table[index].get();
}

int projectObjectCount() { return static_cast<int>(projectObjects().size()) - 1; }

ObjectInstance* applicationObject() { return theApplication.get(); }
void setApplicationObject(ObjectInstance* object) { theApplication = ObjRef::borrow(object); }
ClassRecord* projectApplicationClass() { return theApplicationClass; }
void setProjectApplicationClass(ClassRecord* cls) { theApplicationClass = cls; }

}  // namespace rt
