/*
 * CheckBox panes and the functions behind the object's Value, State and Caption. Every value
 * change by click or by setter goes through SetValue and reportCheckBoxValue when a pane exists.
 * Without a pane, only the fields change and nothing is reported. The Reporting flag keeps one box
 * from reporting again while its receivers, Action event or action part are running.
 */
#include "ui/check_box.h"

#include "ui/control_binding_hooks.h"
#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::checkBox;

Pane* CheckBoxPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new CheckBoxPane(window, controlBounds(control), control);
    if (!pane->CreateButton(stringField(control, L::Caption), BS_CHECKBOX | BS_NOTIFY,
                            ControlTextStyle::read(control, L::Text), false)) {
        pane->Close();
        return nullptr;
    }
    // The initial value is shown without an event.
    SendMessageA(pane->buttonHandle(), BM_SETCHECK, boolField(control, L::Value) ? BST_CHECKED : BST_UNCHECKED, 0);
    if (intField(control, L::State) == kMixedState) pane->ShowMixed();
    return pane;
}

// A two-state button shows no third state: the button becomes a (manual)
// three-state one, which a click still only reports.
void CheckBoxPane::ShowMixed() {
    // TRUE asks the button to redraw with its new style.
    SendMessageA(buttonHandle(), BM_SETSTYLE, BS_3STATE | BS_NOTIFY, TRUE);
    SendMessageA(buttonHandle(), BM_SETCHECK, BST_INDETERMINATE, 0);
}

bool CheckBoxPane::CanTakeFocus() { return enabled && Shown(); }

LRESULT CheckBoxPane::ButtonCommand(int notificationCode) {
    if (notificationCode == BN_CLICKED) {
        // The new value is the opposite of "checked", so a box showing mixed, which reads as
        // unchecked, becomes checked on a click.
        bool checked = SendMessageA(buttonHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
        SetValue(!checked);
    } else if (notificationCode == BN_SETFOCUS) {
        setFocusPane(this);
    }
    return 0;
}

void CheckBoxPane::SetValue(bool value) {
    // The guard lives as long as the SetValue call, which covers the report, and the report may
    // close the pane.
    PaneGuard guard(this);
    SendMessageA(buttonHandle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    reportCheckBoxValue(control_, value);
}

void reportCheckBoxValue(ObjectInstance* box, bool value) {
    // Value and State are stored before the reentrancy check, so a nested change still lands in
    // the fields.
    setBoolField(box, L::Value, value);
    intField(box, L::State) = value ? 1 : 0;
    if (boolField(box, L::Reporting)) return;
    // From here on Reporting is set, and a receiver that changes this box again only stores the
    // value.
    HeldObjectFlag reporting(box, L::Reporting);
    auto& hooks = controlBindingHooks();
    if (hooks.notifyDataReceivers) hooks.notifyDataReceivers(box);
    raiseControlEvent(box, "CheckBox", "Action");
    // The checked or unchecked part is chosen by the new value; a null part or missing hook runs
    // nothing.
    ObjectInstance* part = objectField<ObjectInstance*>(box, value ? L::CheckedAction : L::UncheckedAction);
    if (part && hooks.runActionPart) hooks.runActionPart(part);
}

void setCheckBoxValue(ObjectInstance* box, bool value) {
    if (!box) return;
    // With no pane, the fields change and no receivers, event or action hear of it.
    if (auto* pane = controlPaneAs<CheckBoxPane>(box))
        pane->SetValue(value);
    else {
        setBoolField(box, L::Value, value);
        intField(box, L::State) = value ? 1 : 0;
    }
}

int32_t checkBoxState(ObjectInstance* box) {
    if (!box) return 0;
    if (intField(box, L::State) == kMixedState) return kMixedState;
    return boolField(box, L::Value) ? 1 : 0;
}

void setCheckBoxState(ObjectInstance* box, int32_t state) {
    // States outside 0 to kMixedState are ignored.
    if (!box || state < 0 || state > kMixedState) return;
    if (state != kMixedState) {
        setCheckBoxValue(box, state == 1);
        return;
    }
    // Mixed reads as unchecked: the change is reported as one to false.
    setCheckBoxValue(box, false);
    // setCheckBoxValue just stored State 0, so mixed is written over it afterwards. State 2 with
    // Value false is the result.
    intField(box, L::State) = kMixedState;
    if (auto* pane = controlPaneAs<CheckBoxPane>(box)) pane->ShowMixed();
}

}  // namespace rt

extern "C" {
using namespace rt;

// C entry points for the object's accessors. The int32_t parameter is unused, null boxes read as 0
// or null, and any non-zero value sets true.
int32_t checkBoxValueGetter(ObjectInstance* box, int32_t) { return box && boolField(box, L::Value); }
void checkBoxValueSetter(ObjectInstance* box, int32_t, int32_t value) { setCheckBoxValue(box, value != 0); }
StringValue* checkBoxTitleGetter(ObjectInstance* box, int32_t) { return box ? copyStringField(box, L::Caption) : nullptr; }
void checkBoxTitleSetter(ObjectInstance* box, int32_t, StringValue* title) {
    if (!box) return;
    setStringField(box, L::Caption, title);
    if (auto* pane = controlPaneAs<CheckBoxPane>(box)) pane->SetTitle(title);
}
int32_t checkBoxGetBoolean(ObjectInstance* box) { return box && boolField(box, L::Value); }
void checkBoxSetBoolean(ObjectInstance* box, int32_t value) { setCheckBoxValue(box, value != 0); }
int32_t checkBoxStateGetter(ObjectInstance* box, int32_t) { return checkBoxState(box); }
void checkBoxStateSetter(ObjectInstance* box, int32_t, int32_t state) { setCheckBoxState(box, state); }
}
