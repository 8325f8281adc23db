// Raising an application event: the event lookup finds the handler that the
// application wrote for the object's class, and the handler is called with
// the object first and the event's arguments after it (plain C calling
// convention, arguments pushed right to left). A Boolean result is its low
// byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/object.h"

namespace rt {

// True when a handler exists (it was called).
bool raiseEvent(ObjectInstance* object, std::string_view event);
// The handler's Boolean result; false when there is no handler.
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event);
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event, int32_t a, int32_t b);
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event, void* a);
bool raiseEvent(ObjectInstance* object, std::string_view event, int32_t a, int32_t b);
bool raiseEvent(ObjectInstance* object, std::string_view event, void* a);

}  // namespace rt
