// Virtual and interface method lookup, and the build of the interface method
// tables that interface calls go through.
//
// The build runs once after the class pass of start-up. A generation stamp on
// each class keeps a class from being visited twice within one build; the
// superclasses of built-in classes are not revisited (their tables are made
// when the walk meets them as classes of their own).
#include <cstring>

#include "object/memory.h"
#include "object/object.h"

namespace rt {
namespace {

int32_t generationCounter = 0;

bool sameType(const void* a, const void* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    auto* ta = static_cast<const TypeWords*>(a);
    auto* tb = static_cast<const TypeWords*>(b);
    return ta->kind == kTypeKindCompound && tb->kind == kTypeKindCompound && ta->word1 == tb->word1 &&
           ta->word2 == tb->word2;
}

bool sameParameters(const MethodNode* a, const MethodNode* b) {
    if (a->entry.parameterCount != b->entry.parameterCount) return false;
    for (int32_t i = 0; i < a->entry.parameterCount; ++i)
        if (!sameType(a->entry.parameters[i].type, b->entry.parameters[i].type)) return false;
    return true;
}

const MethodNode* findMethodUpward(const ClassRecord* cls, const StringValue* name) {
    for (const ClassRecord* c = cls; c; c = c->superclass)
        for (const MethodNode* m = c->methods.first; m; m = m->next)
            if (nameEqual(m->name, name)) return m;
    return nullptr;
}

int32_t methodCount(const ClassRecord* cls) {
    int32_t n = 0;
    for (const MethodNode* m = cls->methods.first; m; m = m->next) ++n;
    return n;
}

// Fills the tables of cls and, for application classes, of its superclasses.
// A method that is missing or declared differently leaves its slot empty.
bool buildTablesOf(ClassRecord* cls) {
    bool complete = true;
    for (ClassRecord* c = cls; c && c->generation != generationCounter; c = c->superclass) {
        c->generation = generationCounter;
        for (InterfaceEntry* e = c->interfaces.first; e; e = e->next) {
            const ClassRecord* iface = e->interfaceClass;
            if (!iface) continue;
            int32_t words = 1 + methodCount(iface);
            auto** table = static_cast<void**>(memAllocate(words * 4));
            std::memset(table, 0, words * 4);
            table[0] = reinterpret_cast<void*>(static_cast<intptr_t>(words - 1));
            for (const MethodNode* m = iface->methods.first; m; m = m->next) {
                const MethodNode* impl = findMethodUpward(c, m->name);
                if (!impl || !sameParameters(impl, m) || m->interfaceSlot < 1 || m->interfaceSlot >= words) {
                    complete = false;
                    continue;
                }
                table[m->interfaceSlot] = impl->entry.routine;
            }
            e->methodTable = table;
            e->tableLength = words;
        }
        if (c->builtIn) break;
    }
    return complete;
}

}  // namespace

bool buildInterfaceTables() {
    for (ClassRecord* c = firstClassRecord(); c; c = c->nextClass) {
        int32_t slot = 0;
        for (MethodNode* m = c->methods.first; m; m = m->next) {
            if (c->isInterface) {
                m->interfaceSlot = ++slot;
                m->entry.flags |= kMethodOfInterface;
            } else {
                m->interfaceSlot = 0;
                m->entry.flags &= ~kMethodOfInterface;
            }
        }
    }
    ++generationCounter;
    bool complete = true;
    for (ClassRecord* c = firstClassRecord(); c; c = c->nextClass) {
        if (c->isInterface || c->generation == generationCounter) continue;
        complete = buildTablesOf(c) && complete;
    }
    return complete;
}

void* virtualMethod(const ObjectInstance* object, int32_t slot) {
    if (!object || !object->cls) return nullptr;
    const ClassRecord* cls = object->cls;
    if (!cls->vtable || slot < 0 || slot >= cls->vcount) return nullptr;
    return cls->vtable[slot];
}

void* interfaceMethod(const ObjectInstance* object, int32_t slot, const ClassRecord* interfaceClass) {
    if (!object || !interfaceClass) return nullptr;
    for (const ClassRecord* c = object->cls; c; c = c->superclass)
        for (const InterfaceEntry* e = c->interfaces.first; e; e = e->next)
            if (e->interfaceClass == interfaceClass) {
                if (!e->methodTable || slot < 1 || slot >= e->tableLength) return nullptr;
                return e->methodTable[slot];
            }
    return nullptr;
}

}  // namespace rt
