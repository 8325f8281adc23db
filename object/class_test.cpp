// Class tests: inheritance for ordinary classes, implemented interfaces
// (listed by the class or any superclass) for interfaces.
#include "object/object.h"

namespace rt {

bool classIsa(const ClassRecord* cls, const ClassRecord* target) {
    if (!cls || !target) return false;
    if (target->isInterface) {
        for (const ClassRecord* c = cls; c; c = c->superclass)
            for (const InterfaceEntry* e = c->interfaces.first; e; e = e->next)
                if (e->interfaceClass == target) return true;
        return false;
    }
    for (const ClassRecord* c = cls; c; c = c->superclass)
        if (c == target) return true;
    return false;
}

bool objectIsa(const ObjectInstance* object, const ClassRecord* target) {
    return object && classIsa(object->cls, target);
}

}  // namespace rt
