// Calling a method of a built-in interface on an object: the object's class
// (or a superclass) must list the interface, the method is found by name in
// the interface's method list, and its code comes from the table the class
// registered for the interface. Anything missing gives no code, and the
// caller then calls nothing.
#pragma once

#include <string_view>

#include "object/object.h"

namespace rt {

bool implementsInterface(const ObjectInstance* object, std::string_view interfaceName);
void* interfaceRoutine(const ObjectInstance* object, std::string_view interfaceName, std::string_view methodName);

// Typed call: R routine(object, args...) with the plain C convention; a
// missing routine returns R{}.
template <typename R, typename... A>
R callInterface(ObjectInstance* object, std::string_view interfaceName, std::string_view methodName, A... args) {
    void* code = interfaceRoutine(object, interfaceName, methodName);
    if (!code) return R{};
    return reinterpret_cast<R (*)(ObjectInstance*, A...)>(code)(object, args...);
}
template <typename... A>
bool callInterfaceVoid(ObjectInstance* object, std::string_view interfaceName, std::string_view methodName, A... args) {
    void* code = interfaceRoutine(object, interfaceName, methodName);
    if (!code) return false;
    reinterpret_cast<void (*)(ObjectInstance*, A...)>(code)(object, args...);
    return true;
}

}  // namespace rt
