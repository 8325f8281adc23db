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
    // Shows the third, mixed state.
    void ShowMixed();
};

// Stores the value and, unless this check box is already reporting, tells the
// bound receivers, raises "Action" and runs the matching bound action.
void reportCheckBoxValue(ObjectInstance* checkBox, bool value);
void setCheckBoxValue(ObjectInstance* checkBox, bool value);

// State: 0 unchecked, 1 checked, 2 mixed (Value then reads false). Setting 0
// or 1 sets Value; other numbers are ignored.
constexpr int32_t kMixedState = 2;
int32_t checkBoxState(ObjectInstance* checkBox);
void setCheckBoxState(ObjectInstance* checkBox, int32_t state);

}  // namespace rt

extern "C" {
int32_t checkBoxValueGetter(ObjectInstance* box, int32_t parameter);
void checkBoxValueSetter(ObjectInstance* box, int32_t parameter, int32_t value);
StringValue* checkBoxTitleGetter(ObjectInstance* box, int32_t parameter);
void checkBoxTitleSetter(ObjectInstance* box, int32_t parameter, StringValue* title);
int32_t checkBoxGetBoolean(ObjectInstance* box);
void checkBoxSetBoolean(ObjectInstance* box, int32_t value);
int32_t checkBoxStateGetter(ObjectInstance* box, int32_t parameter);
void checkBoxStateSetter(ObjectInstance* box, int32_t parameter, int32_t state);
}
