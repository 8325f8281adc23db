// NativeControlPane: the common wrapper around a Win32 control.
//
// The wrapper tags its control with the "KXInstance" window property so that
// the window procedures hand it the control's notifications (Command, Notify,
// Scroll, DrawItem), gives it the font made from the control's text settings,
// and, when a class asks for it, subclasses the control so that its messages
// pass through WindowProcedure first.
#pragma once

#include <windows.h>

#include <string_view>

#include "object/object.h"
#include "ui/control_fields.h"
#include "ui/pane.h"

namespace rt {

// The text font, size and styles of a control object.
struct ControlTextStyle {
    std::string_view font;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    static ControlTextStyle read(ObjectInstance* control, const TextStyleLayout& layout);
};

class NativeControlPane : public Pane {
public:
    // control: the application object this wrapper serves (borrowed; the
    // object outlives its pane).
    NativeControlPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);

    // Makes the Win32 control (WS_CHILD | WS_VISIBLE added) and tags it.
    // A "COMBOBOX" gets 200 extra pixels of height for its drop-down list.
    bool CreateControl(const char* title, const char* win32Class, DWORD style, DWORD exStyle = 0);
    // Replaces the control's window procedure by one that calls WindowProcedure.
    void Subclass();
    // Subclasses the control and lets it take part in keyboard focus.
    void TakesNativeFocus();
    // Makes the font from the text settings and sends WM_SETFONT (redraw).
    void ApplyFont(const ControlTextStyle& style);
    void SetTitle(StringValue* title);

    // The messages of a subclassed control; the base passes them on.
    virtual LRESULT WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam);

    void SetEnabled(bool enabled, bool redraw) override;
    HWND NativeHandle() override { return hwnd; }

    // For controls that the keyboard reaches (pop-up menus, scroll bars,
    // sliders, tab panels): focusable while enabled and shown, focused with
    // SetFocus, and, once made with TakesNativeFocus, made the focus pane
    // whenever their control takes the Windows focus (a click), so that keys
    // go to them and not to the pane focused before.
    bool CanTakeFocus() override;
    void TakeFocus() override;

    ObjectInstance* control() const { return control_; }
    HFONT font() const { return font_; }

protected:
    void Teardown() override;
    // Extra height a combo box gets for its list.
    static constexpr int kComboListHeight = 200;

    ObjectInstance* control_;
    HFONT font_ = nullptr;
    bool subclassed_ = false;
    bool focusable_ = false;
    WNDPROC previousProcedure_ = nullptr;

private:
    friend LRESULT subclassProcedure(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace rt
