// Creating and disposing instances, reference counts and the live list.
//
// Application threads make and drop objects beside the main thread: once the
// first Thread has started, counts change by interlocked operations and the
// live list's links under a spin lock held only for those few writes.
// Constructors and destructors may be routines of the image; they run with no
// lock held.
#include <cstring>
#include <vector>

#include "object/memory.h"
#include "object/object.h"
#include "object/object_report.h"
#include "object/reference_count.h"
#include "object/spin_lock.h"

namespace rt {
namespace {

SpinLock liveLock;
ObjectInstance* liveHead = nullptr;
int liveCount = 0;

void linkLive(ObjectInstance* o) {
    SpinGuard guard(liveLock);
    o->previous = nullptr;
    o->next = liveHead;
    if (liveHead) liveHead->previous = o;
    liveHead = o;
    ++liveCount;
}

void unlinkLive(ObjectInstance* o) {
    SpinGuard guard(liveLock);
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
    // Class records live for the whole process: their names can be read after
    // the lock is given back.
    std::vector<const ClassRecord*> classes;
    {
        SpinGuard guard(liveLock);
        classes.reserve(liveCount);
        for (ObjectInstance* o = liveHead; o; o = o->next) classes.push_back(o->cls);
    }
    LiveObjectReport report;
    for (const ClassRecord* cls : classes) {
        ++report.count;
        const ClassRecord* named = nearestNamedClass(cls);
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
    if (object) countUp(&object->refCount);
}

void unlockObject(ObjectInstance* object) {
    if (object && countDown(&object->refCount)) dispose(object);
}

void objectAssign(ObjectInstance** slot, ObjectInstance* value) {
    lockObject(value);
    ObjectInstance* old = *slot;
    *slot = value;
    unlockObject(old);
}

ObjectInstance* firstLiveObject() {
    SpinGuard guard(liveLock);
    return liveHead;
}

int liveObjectCount() {
    SpinGuard guard(liveLock);
    return liveCount;
}

}  // namespace rt
