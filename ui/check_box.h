// CheckBox: a "BUTTON" (BS_CHECKBOX | BS_NOTIFY) in a two-pane frame. A click
// flips the value; every value change is reported: the object stores it, the
// bound receivers hear of it, "Action" is raised, and the bound checked or
// unchecked action runs.
#pragma once

#include "ui/button_frame_pane.h"

namespace rt {

class WindowPane;

class CheckBoxPane : public ButtonFramePane {
public:
    using ButtonFramePane::ButtonFramePane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    bool CanTakeFocus() override;
    LRESULT ButtonCommand(int notificationCode) override;
    // BM_SETCHECK, then the report.
    void SetValue(bool value);
};

// Stores the value and, unless this check box is already reporting, tells the
// bound receivers, raises "Action" and runs the matching bound action.
void reportCheckBoxValue(ObjectInstance* checkBox, bool value);
void setCheckBoxValue(ObjectInstance* checkBox, bool value);

}  // namespace rt

extern "C" {
int32_t checkBoxValueGetter(ObjectInstance* box, int32_t parameter);
void checkBoxValueSetter(ObjectInstance* box, int32_t parameter, int32_t value);
StringValue* checkBoxTitleGetter(ObjectInstance* box, int32_t parameter);
void checkBoxTitleSetter(ObjectInstance* box, int32_t parameter, StringValue* title);
int32_t checkBoxGetBoolean(ObjectInstance* box);
void checkBoxSetBoolean(ObjectInstance* box, int32_t value);
}
