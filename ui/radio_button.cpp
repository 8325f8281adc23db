/*
 * Drives a native radio button whose group is recomputed geometrically by radioGroupOf on each
 * use. SetValue sets the native check and stores the value. When checking, it calls Uncheck on
 * each group sibling and then reports through reportRadioValue. The report updates bound data
 * receivers, raises Action on checking and runs the checked or unchecked action part. CanTakeFocus
 * and KeyDown limit keyboard focus and arrow movement to the group.
 */
#include "ui/radio_button.h"

#include <algorithm>

#include "ui/control_binding_hooks.h"
#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/input_translation.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::radioButton;
namespace {

// Shared edges count as inside.
bool inside(const PaneBounds& inner, const PaneBounds& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

long area(const PaneBounds& b) { return long(b.width()) * long(b.height()); }

// "checked" raises "Action"; both tell the bound receivers and run the
// matching bound action.
void reportRadioValue(ObjectInstance* radio, bool value) {
    setBoolField(radio, L::Value, value);
    // While Reporting is set, a nested report, such as a handler setting Value again, only stores
    // the value.
    if (boolField(radio, L::Reporting)) return;
    HeldObjectFlag reporting(radio, L::Reporting);
    auto& hooks = controlBindingHooks();
    if (hooks.notifyDataReceivers) hooks.notifyDataReceivers(radio);
    if (value) raiseControlEvent(radio, "RadioButton", "Action");
    ObjectInstance* part = objectField<ObjectInstance*>(radio, value ? L::CheckedAction : L::UncheckedAction);
    if (part && hooks.runActionPart) hooks.runActionPart(part);
}

}  // namespace

// The first pass finds the smallest same-panel sibling that contains the pane, keeping the earlier
// one on equal areas. The second pass collects the same-panel siblings inside it, leaving out the
// container. For a button inside a box at (10,10,200,200) that sits within a panel at
// (0,0,400,400), the box is chosen and buttons outside the box are left out.
std::vector<Pane*> radioGroupOf(Pane* pane) {
    std::vector<Pane*> group;
    if (!pane || !pane->parent) return group;
    Pane* container = nullptr;
    for (Pane* p = pane->parent->firstChild; p; p = p->nextSibling) {
        if (p == pane || p->tabPanelIndex != pane->tabPanelIndex || !inside(pane->bounds, p->bounds)) continue;
        if (!container || area(p->bounds) < area(container->bounds)) container = p;
    }
    for (Pane* p = pane->parent->firstChild; p; p = p->nextSibling) {
        if (p == pane || p == container || p->tabPanelIndex != pane->tabPanelIndex) continue;
        if (container && !inside(p->bounds, container->bounds)) continue;
        group.push_back(p);
    }
    return group;
}

Pane* RadioButtonPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new RadioButtonPane(window, controlBounds(control), control);
    if (!pane->CreateButton(stringField(control, L::Caption), BS_RADIOBUTTON | BS_NOTIFY,
                            ControlTextStyle::read(control, L::Text), false)) {
        pane->Close();
        return nullptr;
    }
    SendMessageA(pane->buttonHandle(), BM_SETCHECK, boolField(control, L::Value) ? BST_CHECKED : BST_UNCHECKED, 0);
    return pane;
}

bool RadioButtonPane::checked() const { return boolField(control_, L::Value); }

std::vector<RadioButtonPane*> RadioButtonPane::Group() {
    std::vector<Pane*> others = radioGroupOf(this);
    std::vector<RadioButtonPane*> group;
    if (!parent) return group;
    // Sibling order is creation order.
    for (Pane* p = parent->firstChild; p; p = p->nextSibling) {
        if (p == this) {
            group.push_back(this);
            continue;
        }
        if (std::find(others.begin(), others.end(), p) == others.end()) continue;
        if (auto* radio = dynamic_cast<RadioButtonPane*>(p)) group.push_back(radio);
    }
    return group;
}

bool RadioButtonPane::CanTakeFocus() {
    if (!enabled || !Shown()) return false;
    // A focus arriving by click is always accepted. Otherwise, if A, B and C are unchecked and A
    // is disabled, only B accepts focus.
    if (checked() || takingFocusByClick_) return true;
    // Nothing checked: the keyboard still reaches the group through its first button.
    std::vector<RadioButtonPane*> group = Group();
    for (RadioButtonPane* r : group)
        if (r->checked()) return false;
    for (RadioButtonPane* r : group)
        if (r->enabled && r->Shown()) return r == this;
    return false;
}

bool RadioButtonPane::KeyDown(int key, int, int) {
    int step = (key == 30 || key == VK_LEFT) ? -1 : (key == 31 || key == VK_RIGHT) ? 1 : 0;
    if (step == 0) return false;
    std::vector<RadioButtonPane*> group = Group();
    auto at = std::find(group.begin(), group.end(), this);
    // A button alone in its group, or not found in it, still consumes the arrow key.
    if (group.size() < 2 || at == group.end()) return true;
    int n = int(group.size()), i = int(at - group.begin());
    // The next enabled, shown button in that direction, wrapping round.
    for (int k = 1; k < n; ++k) {
        // Wrapping example: with n 3, i 0 and step -1, ((0-1)%3+3)%3 gives 2, the last button.
        RadioButtonPane* target = group[size_t(((i + step * k) % n + n) % n)];
        if (!target->enabled || !target->Shown()) continue;
        PaneGuard guard(target);
        target->SetValue(true);
        if (guard) focusPaneInWindow(target);
        break;
    }
    return true;
}

// Only a checked button has anything to report.
void RadioButtonPane::Uncheck() {
    if (checked()) SetValue(false);
}

LRESULT RadioButtonPane::ButtonCommand(int notificationCode) {
    // A click only checks, and checking also clears the rest of the group. BN_SETFOCUS sets the
    // click flag so CanTakeFocus admits an unchecked button.
    if (notificationCode == BN_CLICKED) {
        SetValue(true);
    } else if (notificationCode == BN_SETFOCUS) {
        PaneGuard guard(this);
        ScopedFlag byClick(takingFocusByClick_);
        setFocusPane(this);
    }
    return 0;
}

// When checking, the value is stored before siblings are unchecked, and the report is skipped if
// this pane is destroyed meanwhile. Unchecking touches only this button.
void RadioButtonPane::SetValue(bool value) {
    PaneGuard guard(this);
    SendMessageA(buttonHandle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (value) {
        setBoolField(control_, L::Value, true);
        for (Pane* sibling : radioGroupOf(this)) {
            PaneGuard siblingGuard(sibling);
            sibling->Uncheck();
            if (!guard) return;
        }
    }
    reportRadioValue(control_, value);
}

// Without a pane only the field is stored: no sibling is unchecked and nothing is reported.
void setRadioValue(ObjectInstance* radio, bool value) {
    if (!radio) return;
    if (auto* pane = controlPaneAs<RadioButtonPane>(radio))
        pane->SetValue(value);
    else
        setBoolField(radio, L::Value, value);
}

}  // namespace rt

extern "C" {
using namespace rt;

int32_t radioValueGetter(ObjectInstance* radio, int32_t) { return radio && boolField(radio, L::Value); }
void radioValueSetter(ObjectInstance* radio, int32_t, int32_t value) { setRadioValue(radio, value != 0); }
StringValue* radioTitleGetter(ObjectInstance* radio, int32_t) { return radio ? copyStringField(radio, L::Caption) : nullptr; }
void radioTitleSetter(ObjectInstance* radio, int32_t, StringValue* title) {
    if (!radio) return;
    setStringField(radio, L::Caption, title);
    if (auto* pane = controlPaneAs<RadioButtonPane>(radio)) pane->SetTitle(title);
}
}
