// Raising a built-in control's events: the event definition comes from the
// built-in class that declares it, the handler from the event lookup on the
// application's object (whose class may derive from the built-in one).
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

// Calls the handler of declaringClass's eventName on object, if the
// application wrote one; the object is held for the duration of the call.
// Returns false when there is no handler.
bool raiseControlEvent(ObjectInstance* object, const char* declaringClass, const char* eventName);

// Whether the application wrote a handler for that event.
bool hasControlEventHandler(const ObjectInstance* object, const char* declaringClass, const char* eventName);

}  // namespace rt
