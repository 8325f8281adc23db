// System.Gestalt(selector, ByRef result) As Boolean: the Mac OS query for
// facts about the machine by four-character selector. Windows has no such
// service and no selector maps onto a Windows fact with the same meaning (a
// Windows version number where code expects a Mac OS one would mislead it),
// so every selector is unanswered: the result is set to 0 and the call
// returns false, which is what such code already handles for a selector the
// system does not know.
#include <cstdint>

#include "object/object.h"

extern "C" int32_t systemGestalt(ObjectInstance*, StringValue*, int32_t* result) {
    if (result) *result = 0;
    return 0;
}
