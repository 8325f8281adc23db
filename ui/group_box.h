// GroupBox: a "BUTTON" with BS_GROUPBOX; it raises no events.
#pragma once

#include "ui/native_control_pane.h"

namespace rt {

class WindowPane;

class GroupBoxPane : public NativeControlPane {
public:
    using NativeControlPane::NativeControlPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);
};

}  // namespace rt

extern "C" {
StringValue* groupCaptionGetter(ObjectInstance* group, int32_t parameter);
void groupCaptionSetter(ObjectInstance* group, int32_t parameter, StringValue* caption);
}
