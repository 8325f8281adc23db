// Finding a control's wrapper from its application object.
#pragma once

#include "object/object.h"
#include "ui/pane.h"
#include "ui/ui_objects.h"

namespace rt {

// The control's pane if it is of type T, else null (no pane yet, or closed).
template <typename T>
T* controlPaneAs(ObjectInstance* control) {
    if (!control) return nullptr;
    return dynamic_cast<T*>(controlPaneField(control));
}

}  // namespace rt
