// Creating and disposing instances, reference counts and the live list.
//
// Constructors and destructors may be routines of the image; they run with no
// lock held (the allocator takes its own lock only inside its calls).
#include <cstring>
#include <vector>

#include "object/memory.h"
#include "object/object.h"
#include "object/object_report.h"

namespace rt {
namespace {

ObjectInstance* liveHead = nullptr;
int liveCount = 0;

void linkLive(ObjectInstance* o) {
    o->previous = nullptr;
    o->next = liveHead;
    if (liveHead) liveHead->previous = o;
    liveHead = o;
    ++liveCount;
}

void unlinkLive(ObjectInstance* o) {
    if (o->previous) o->previous->next = o->next;
    else if (liveHead == o) liveHead = o->next;
    if (o->next) o->next->previous = o->previous;
    o->previous = o->next = nullptr;
    --liveCount;
}

void dispose(ObjectInstance* o) {
    ClassRecord* cls = o->cls;
    for (ClassRecord* c = cls; c; c = c->superclass)
        if (c->destructor) c->destructor(o, c);
    unlinkLive(o);
    memFree(o, allocationSize(cls));
}

LiveObjectReport reportLive() {
    LiveObjectReport report;
    for (ObjectInstance* o = liveHead; o; o = o->next) {
        ++report.count;
        const ClassRecord* named = nearestNamedClass(o->cls);
        report.classNames.emplace_back(named ? std::string(strView(named->name)) : "<Unnamed object class>");
    }
    return report;
}

// Installed as soon as the object runtime is part of the program.
const bool reporterInstalled = (setLiveObjectReporter(&reportLive), true);

}  // namespace

int32_t allocationSize(const ClassRecord* cls) {
    int32_t size = cls->instanceSize > 0 ? cls->instanceSize : kDefaultInstanceSize;
    if (size < static_cast<int32_t>(sizeof(ObjectInstance))) size = sizeof(ObjectInstance);
    return (size + 3) & ~3;
}

ObjectInstance* newObject(ClassRecord* cls) {
    (void)reporterInstalled;
    int32_t size = allocationSize(cls);
    auto* o = static_cast<ObjectInstance*>(memAllocate(size));
    std::memset(o, 0, size);
    o->refCount = 1;
    o->cls = cls;
    // Root first: collect the chain, then walk it backwards.
    ClassRecord* chain[64];
    int depth = 0;
    std::vector<ClassRecord*> deep;
    for (ClassRecord* c = cls; c; c = c->superclass) {
        if (depth < 64) chain[depth++] = c;
        else deep.push_back(c);
    }
    for (auto it = deep.rbegin(); it != deep.rend(); ++it)
        if ((*it)->constructor) (*it)->constructor(o, *it);
    for (int i = depth - 1; i >= 0; --i)
        if (chain[i]->constructor) chain[i]->constructor(o, chain[i]);
    linkLive(o);
    return o;
}

void lockObject(ObjectInstance* object) {
    if (object) ++object->refCount;
}

void unlockObject(ObjectInstance* object) {
    if (object && --object->refCount == 0) dispose(object);
}

void objectAssign(ObjectInstance** slot, ObjectInstance* value) {
    lockObject(value);
    ObjectInstance* old = *slot;
    *slot = value;
    unlockObject(old);
}

ObjectInstance* firstLiveObject() { return liveHead; }
int liveObjectCount() { return liveCount; }

}  // namespace rt
