/*
 * Splits each button into an outer frame pane and an inner native pane. The inner pane routes its
 * notifications and messages to the frame through frame_. The frame forwards bounds, enabling,
 * invalidation, title and font inward. Every forwarding method checks button_, because it stays
 * null until CreateButton runs.
 */
#include "ui/button_frame_pane.h"

namespace rt {

InnerButtonPane::InnerButtonPane(ButtonFramePane* frame, const PaneBounds& bounds, ObjectInstance* control)
    : NativeControlPane(frame, bounds, control), frame_(frame) {}

LRESULT InnerButtonPane::Command(int notificationCode) { return frame_->ButtonCommand(notificationCode); }

LRESULT InnerButtonPane::WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return frame_->ButtonMessage(message, wParam, lParam);
}

ButtonFramePane::ButtonFramePane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control)
    : Pane(parent, bounds), control_(control) {}

bool ButtonFramePane::CreateButton(StringValue* title, DWORD style, const ControlTextStyle& text, bool subclass) {
    // The inner pane gets the frame's current bounds. On a failed CreateControl, button_ is still
    // set and false is returned, leaving cleanup to the caller.
    button_ = new InnerButtonPane(this, bounds, control_);
    if (!button_->CreateControl(strCView(title), "BUTTON", style)) return false;
    button_->ApplyFont(text);
    // Only subclassed buttons send their messages through ButtonMessage; the others report
    // notifications alone.
    if (subclass) button_->Subclass();
    return true;
}

bool ButtonFramePane::SetBounds(const PaneBounds& newBounds, bool redraw) {
    // The result is the base pane's, and the inner pane is moved to the same bounds afterwards.
    bool unchanged = Pane::SetBounds(newBounds, redraw);
    if (button_) button_->SetBounds(newBounds, redraw);
    return unchanged;
}

void ButtonFramePane::Invalidate() {
    if (button_) button_->Invalidate();
}

HWND ButtonFramePane::NativeHandle() { return buttonHandle(); }

void ButtonFramePane::SetEnabled(bool enabled, bool redraw) {
    Pane::SetEnabled(enabled, redraw);
    if (button_) button_->SetEnabled(enabled, redraw);
}

void ButtonFramePane::TakeFocus() {
    // SetFocus is called only when the native button exists and does not already have focus.
    if (HWND h = buttonHandle(); h && GetFocus() != h) SetFocus(h);
}

void ButtonFramePane::SetTitle(StringValue* title) {
    if (button_) button_->SetTitle(title);
}

void ButtonFramePane::ApplyFont(const ControlTextStyle& text) {
    if (button_) button_->ApplyFont(text);
}

}  // namespace rt
