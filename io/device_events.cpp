#include "io/device_events.h"

#include "object/class_registry.h"

namespace rt {

bool raiseBuiltInEvent(ObjectInstance* object, const char* className, const char* eventName) {
    EventDefinition* event = builtInEvent(className, eventName);
    if (!object || !event) return false;
    void* handler = findEventHandler(object, event);
    if (!handler) return false;
    ObjRef hold = ObjRef::borrow(object);
    // Image routines take their arguments on the stack; the caller removes them.
    reinterpret_cast<void (*)(ObjectInstance*)>(handler)(object);
    return true;
}

}  // namespace rt
