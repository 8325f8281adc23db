// RadioButton: a "BUTTON" (BS_RADIOBUTTON | BS_NOTIFY) in a two-pane frame.
// Checking one unchecks the rest of its group: the siblings with the same tab
// panel index inside the innermost sibling that contains the button, or all
// such siblings when none contains it. Tab stops only at a checked button.
#pragma once

#include <vector>

#include "ui/button_frame_pane.h"

namespace rt {

class WindowPane;

class RadioButtonPane : public ButtonFramePane {
public:
    using ButtonFramePane::ButtonFramePane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    // The checked button of the group; in a group with none checked, its first.
    bool CanTakeFocus() override;
    // The arrow keys check and focus the previous or next button of the group.
    bool KeyDown(int key, int unused, int modifiers) override;
    void Uncheck() override;
    LRESULT ButtonCommand(int notificationCode) override;
    void SetValue(bool value);
    bool checked() const;

private:
    // The radio buttons of this one's group, itself included, in creation order.
    std::vector<RadioButtonPane*> Group();
    bool takingFocusByClick_ = false;
};

// The other members of pane's group (siblings, any kind of pane).
std::vector<Pane*> radioGroupOf(Pane* pane);
void setRadioValue(ObjectInstance* radio, bool value);

}  // namespace rt

extern "C" {
int32_t radioValueGetter(ObjectInstance* radio, int32_t parameter);
void radioValueSetter(ObjectInstance* radio, int32_t parameter, int32_t value);
StringValue* radioTitleGetter(ObjectInstance* radio, int32_t parameter);
void radioTitleSetter(ObjectInstance* radio, int32_t parameter, StringValue* title);
}
