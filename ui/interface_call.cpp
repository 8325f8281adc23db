/*
 * Resolves built-in interfaces by name. A name that gives no class, or a class that is not an
 * interface, yields null, and so does a null object.
 */
#include "ui/interface_call.h"

#include "object/class_registry.h"
#include "object/string_value.h"

namespace rt {
namespace {
const ClassRecord* interfaceNamed(std::string_view name) {
    const ClassRecord* c = builtInClass(name);
    return c && c->isInterface ? c : nullptr;
}
}  // namespace

bool implementsInterface(const ObjectInstance* object, std::string_view interfaceName) {
    const ClassRecord* iface = interfaceNamed(interfaceName);
    return iface && object && objectIsa(object, iface);
}

void* interfaceRoutine(const ObjectInstance* object, std::string_view interfaceName, std::string_view methodName) {
    const ClassRecord* iface = interfaceNamed(interfaceName);
    if (!iface || !object || !objectIsa(object, iface)) return nullptr;
    // The first method whose name matches gives the slot that is looked up in the object's table
    // for this interface.
    for (const MethodNode* m = iface->methods.first; m; m = m->next)
        if (nameEqual(strView(m->name), methodName)) return interfaceMethod(object, m->interfaceSlot, iface);
    return nullptr;
}

}  // namespace rt
