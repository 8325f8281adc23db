/*
 * Drives a native push button. Clicks and Push go through pushButtonAction.
 * updateEffectiveDefaultButton picks one target pane and hands its address to the window's
 * Broadcast. Each push button's Broadcast compares that address to itself and changes its style
 * only when the shown style differs. Focus changes (WM_SETFOCUS, TakeFocus, LoseFocus) and the
 * Default setter each start that recompute.
 */
#include "ui/push_button.h"

#include "ui/control_binding_hooks.h"
#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::pushButton;

PushButtonPane::PushButtonPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control)
    : ButtonFramePane(parent, bounds, control) {}

Pane* PushButtonPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new PushButtonPane(window, controlBounds(control), control);
    if (!pane->CreateButton(stringField(control, L::Caption), BS_PUSHBUTTON,
                            ControlTextStyle::read(control, L::Text), true)) {
        pane->Close();
        return nullptr;
    }
    // A button made with Default set shows the default style at once, not
    // only after the first focus change.
    if (boolField(control, L::Default)) updateEffectiveDefaultButton(pane);
    return pane;
}

// A disabled or hidden button is skipped when focus moves.
bool PushButtonPane::CanTakeFocus() { return enabled && Shown(); }

// A button answers only while it is enabled and shown, so a disabled or hidden Default button is
// never chosen.
Pane* PushButtonPane::GetDefaultButton() {
    return boolField(control_, L::Default) && enabled && Shown() ? this : nullptr;
}

Pane* PushButtonPane::GetCancelButton() {
    return boolField(control_, L::Cancel) && enabled && Shown() ? this : nullptr;
}

void PushButtonPane::Push() {
    if (enabled) pushButtonAction(control_);
}

// Reads the live window style rather than a stored flag, so Broadcast compares against what the
// control actually shows.
bool PushButtonPane::showsDefaultStyle() const {
    HWND h = buttonHandle();
    return h && (GetWindowLongA(h, GWL_STYLE) & 1) != 0;
}

void PushButtonPane::Broadcast(int32_t value) {
    // A null target matches no button, so every button then shows the plain style.
    bool target = reinterpret_cast<Pane*>(static_cast<intptr_t>(value)) == this;
    HWND h = buttonHandle();
    // BS_DEFPUSHBUTTON is BS_PUSHBUTTON with the low bit set.
    if (h && target != showsDefaultStyle())
        SendMessageA(h, BM_SETSTYLE, target ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The base takes the focus first, so the recompute sees this button as the focus pane and gives it
// the default style.
void PushButtonPane::TakeFocus() {
    ButtonFramePane::TakeFocus();
    updateEffectiveDefaultButton(this);
}

void PushButtonPane::LoseFocus() {
    // The pane taking the focus, if a push button, recomputes after us.
    if (focusPane() == this) {
        WindowPane* window = TopWindow();
        if (window) window->Broadcast(static_cast<int32_t>(reinterpret_cast<intptr_t>(window->GetDefaultButton())));
    }
}

LRESULT PushButtonPane::ButtonCommand(int notificationCode) {
    if (notificationCode == BN_CLICKED) {
        PaneGuard guard(this);
        pushButtonAction(control_);
    }
    return 0;
}

LRESULT PushButtonPane::ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The native focus becomes the runtime focus pane before the default recompute. Each step is
    // checked because a handler may destroy the pane. The message still goes on to the base.
    if (message == WM_SETFOCUS) {
        PaneGuard guard(this);
        setFocusPane(this);
        if (!guard) return 0;
        updateEffectiveDefaultButton(this);
        if (!guard) return 0;
    }
    return ButtonFramePane::ButtonMessage(message, wParam, lParam);
}

void pushButtonAction(ObjectInstance* button) {
    // Holding a reference keeps the button alive for its bound actions even if an Action handler
    // drops the last other reference.
    ObjRef hold = ObjRef::borrow(button);
    raiseControlEvent(button, "PushButton", "Action");
    if (auto perform = controlBindingHooks().performBoundActions) perform(button);
}

void updateEffectiveDefaultButton(Pane* anyPaneOfWindow) {
    WindowPane* window = anyPaneOfWindow ? anyPaneOfWindow->TopWindow() : nullptr;
    if (!window) return;
    Pane* focus = focusPane();
    // A focused push button of the same window wins. With focus in a text field the window's
    // Default button is chosen, but with focus on button B, B is chosen even if A is Default.
    Pane* target = focus && focus->IsPushButton() && focus->TopWindow() == window ? focus : window->GetDefaultButton();
    window->Broadcast(static_cast<int32_t>(reinterpret_cast<intptr_t>(target)));
}

}  // namespace rt

extern "C" {
using namespace rt;

int32_t pushButtonDefaultGetter(ObjectInstance* b, int32_t) { return b && boolField(b, L::Default); }
void pushButtonDefaultSetter(ObjectInstance* b, int32_t, int32_t value) {
    if (!b) return;
    setBoolField(b, L::Default, value != 0);
    // The recompute runs at once, so the shown style follows the property.
    if (auto* pane = controlPaneAs<PushButtonPane>(b)) updateEffectiveDefaultButton(pane);
}
int32_t pushButtonCancelGetter(ObjectInstance* b, int32_t) { return b && boolField(b, L::Cancel); }
void pushButtonCancelSetter(ObjectInstance* b, int32_t, int32_t value) {
    if (b) setBoolField(b, L::Cancel, value != 0);
}
StringValue* pushButtonTitleGetter(ObjectInstance* b, int32_t) { return b ? copyStringField(b, L::Caption) : nullptr; }
void pushButtonTitleSetter(ObjectInstance* b, int32_t, StringValue* title) {
    if (!b) return;
    setStringField(b, L::Caption, title);
    if (auto* pane = controlPaneAs<PushButtonPane>(b)) pane->SetTitle(title);
}
void pushButtonPush(ObjectInstance* b) {
    if (auto* pane = controlPaneAs<PushButtonPane>(b))
        pane->Push();
    else if (b && controlFlag(b, layout::controlObject::Enabled))
        pushButtonAction(b);
}
}
