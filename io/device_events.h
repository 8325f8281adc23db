// Raising the events that built-in device classes declare (sockets, serial
// ports, threads): the application's handler is found through the event lookup
// and called with the object.
#pragma once

#include "object/object.h"

namespace rt {

// Calls the handler of the event that the built-in class declares, when the
// object's class has one. The object is held for the duration of the call, so
// a handler may drop the application's last reference. True if a handler ran.
bool raiseBuiltInEvent(ObjectInstance* object, const char* className, const char* eventName);

}  // namespace rt
