#include "ui/control_events.h"

#include "object/class_registry.h"
#include "ui/native_control_factories.h"

namespace rt {
namespace {
// Every control wrapper raises its events through here, so this file is
// linked whenever a wrapper is: register them all at start-up.
[[maybe_unused]] const bool nativeControlsRegistered = (registerNativeControls(), true);

void* handlerFor(const ObjectInstance* object, const char* declaringClass, const char* eventName) {
    if (!object) return nullptr;
    const EventDefinition* event = builtInEvent(declaringClass, eventName);
    return event ? findEventHandler(object, event) : nullptr;
}
}  // namespace

bool raiseControlEvent(ObjectInstance* object, const char* declaringClass, const char* eventName) {
    void* code = handlerFor(object, declaringClass, eventName);
    if (!code) return false;
    // A handler that drops the last reference of its own control must not
    // pull the object from under the call.
    ObjRef hold = ObjRef::borrow(object);
    reinterpret_cast<void (*)(ObjectInstance*)>(code)(object);
    return true;
}

bool hasControlEventHandler(const ObjectInstance* object, const char* declaringClass, const char* eventName) {
    return handlerFor(object, declaringClass, eventName) != nullptr;
}

}  // namespace rt
