// The two-pane buttons (push buttons, check boxes, radio buttons): an outer
// pane that the window sees (bounds, visibility, focus order) and an inner
// NativeControlPane that holds the Win32 "BUTTON". The inner pane reports its
// notifications and, when subclassed, its messages to the outer one; the outer
// one forwards bounds, invalidation, the native handle and the title inward.
#pragma once

#include "ui/native_control_pane.h"

namespace rt {

class ButtonFramePane;

class InnerButtonPane : public NativeControlPane {
public:
    InnerButtonPane(ButtonFramePane* frame, const PaneBounds& bounds, ObjectInstance* control);
    LRESULT Command(int notificationCode) override;
    LRESULT WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The previous procedure, for the frame's own message handling.
    LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
        return NativeControlPane::WindowProcedure(message, wParam, lParam);
    }

private:
    ButtonFramePane* frame_;
};

class ButtonFramePane : public Pane {
public:
    ButtonFramePane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);

    // Makes the inner pane and its "BUTTON" with the given style.
    bool CreateButton(StringValue* title, DWORD style, const ControlTextStyle& text, bool subclass);

    // What the inner pane reports.
    virtual LRESULT ButtonCommand(int notificationCode) { (void)notificationCode; return 0; }
    virtual LRESULT ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        return button_->PassOn(message, wParam, lParam);
    }

    bool SetBounds(const PaneBounds& bounds, bool redraw) override;
    void Invalidate() override;
    HWND NativeHandle() override;
    void SetEnabled(bool enabled, bool redraw) override;
    void TakeFocus() override;
    // The window sees the outer pane as one leaf.
    bool ForEachLeaf(LeafVisitor visitor, void* user) override { return visitor(this, user); }

    void SetTitle(StringValue* title);
    void ApplyFont(const ControlTextStyle& text);
    InnerButtonPane* button() const { return button_; }
    HWND buttonHandle() const { return button_ ? button_->hwnd : nullptr; }
    ObjectInstance* control() const { return control_; }

protected:
    ObjectInstance* control_;
    InnerButtonPane* button_ = nullptr;
};

}  // namespace rt
