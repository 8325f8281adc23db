// What the data-binding layer does when a bound control reports a change.
// The binding layer fills these in; an empty hook is a control without
// bindings.
#pragma once

#include "object/object.h"

namespace rt {

struct ControlBindingHooks {
    // A check box, radio button or popup changed: notify its bound receivers.
    void (*notifyDataReceivers)(ObjectInstance* control) = nullptr;
    // A push button was pushed: run the action receivers bound to it.
    void (*performBoundActions)(ObjectInstance* control) = nullptr;
    // Run a bound action part's action list (check box and radio button
    // "checked" and "unchecked" parts; part may be nil).
    void (*runActionPart)(ObjectInstance* part) = nullptr;
    // The control's window closes: drop its receivers and bound parts.
    void (*releaseBindings)(ObjectInstance* control) = nullptr;
};
ControlBindingHooks& controlBindingHooks();

}  // namespace rt
