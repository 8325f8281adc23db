/*
 * Wraps one Win32 control for a pane: CreateControl makes the child window and tags it with the
 * pane, ApplyFont and SetTitle push the control object's settings to it, and Subclass routes its
 * messages through subclassProcedure into the virtual WindowProcedure. subclassProcedure finds the
 * pane through the window property and holds a PaneGuard while the pane handles a message, so a
 * handler may close the pane. On WM_NCDESTROY it gives the control its original procedure back and
 * drops the property. Teardown releases the font and the window before the base Pane teardown
 * runs.
 */
#include "ui/native_control_pane.h"

#include "object/exception_boundary.h"
#include "ui/font_cache.h"
#include "ui/input_translation.h"

namespace rt {
namespace {
constexpr const char* kInstanceProperty = "KXInstance";
}  // namespace

LRESULT subclassProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* pane = static_cast<NativeControlPane*>(GetPropA(handle, kInstanceProperty));
    if (!pane) return DefWindowProcA(handle, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The control's last message: it gets its own procedure back and runs
        // its own clean-up; the property goes with it.
        WNDPROC previous = pane->previousProcedure_;
        SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(handle, kInstanceProperty);
        pane->subclassed_ = false;
        return CallWindowProcA(previous, handle, message, wParam, lParam);
    }
    // Keeps the pane's memory alive for the whole call; once the pane is closing, messages skip
    // WindowProcedure and go straight to the control's own procedure.
    PaneGuard guard(pane);
    if (pane->closing) return CallWindowProcA(pane->previousProcedure_, handle, message, wParam, lParam);
    return pane->WindowProcedure(message, wParam, lParam);
}

// Each field is read at the offset that layout gives; a size of 0 or an empty font name means
// unset, and ApplyFont resolves both.
ControlTextStyle ControlTextStyle::read(ObjectInstance* control, const TextStyleLayout& layout) {
    ControlTextStyle s;
    s.font = strView(stringField(control, layout.font));
    s.size = intField(control, layout.size);
    s.bold = boolField(control, layout.bold);
    s.italic = boolField(control, layout.italic);
    s.underline = boolField(control, layout.underline);
    return s;
}

NativeControlPane::NativeControlPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control)
    : Pane(parent, bounds), control_(control) {}

void NativeControlPane::Teardown() {
    if (hwnd) {
        // Detaches the font before the control goes, so the control never holds a font that
        // releaseFont has freed.
        if (font_) SendMessageA(hwnd, WM_SETFONT, 0, FALSE);
        if (subclassed_) {
            // Destroyed through the subclass procedure, which hands the
            // control its own procedure back on WM_NCDESTROY.
            HWND h = hwnd;
            DestroyWindow(h);
            // Nulling the handle makes Pane::Teardown skip its own RemovePropA and DestroyWindow,
            // which the WM_NCDESTROY branch has already done for a subclassed control.
            hwnd = nullptr;
        }
    }
    if (font_) releaseFont(font_);
    font_ = nullptr;
    Pane::Teardown();
}

bool NativeControlPane::CreateControl(const char* title, const char* win32Class, DWORD style, DWORD exStyle) {
    HWND handle = CreateNativeChild(win32Class, title ? title : "", style | WS_CHILD | WS_VISIBLE, exStyle);
    if (!handle) return false;
    SetPropA(handle, kInstanceProperty, this);
    if (lstrcmpiA(win32Class, "COMBOBOX") == 0) {
        RECT r = ToNativeParent(bounds);
        // The window is taller than the pane by kComboListHeight: bounds 20 pixels high give a
        // 220-pixel window, and the extra height is room for the drop-down list.
        MoveWindow(handle, r.left, r.top, r.right - r.left, r.bottom - r.top + kComboListHeight, FALSE);
    }
    return true;
}

void NativeControlPane::Subclass() {
    // A second subclass would record this wrapper's own procedure as the previous one, and
    // forwarding would then call itself without end.
    if (!hwnd || subclassed_) return;
    previousProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&systemEntry<&subclassProcedure>)));
    subclassed_ = true;
}

void NativeControlPane::ApplyFont(const ControlTextStyle& style) {
    // Size 0 (not set) takes the platform's usual dialog size.
    int size = style.size > 0 ? style.size : 12;
    std::string_view name = style.font.empty() ? std::string_view("System") : style.font;
    HFONT made = acquireFont(name, size, style.bold, style.italic, style.underline);
    // The new font is sent before the old one is released, so the control never points at a freed
    // font.
    if (hwnd) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (font_) releaseFont(font_);
    font_ = made;
}

void NativeControlPane::SetTitle(StringValue* title) {
    if (hwnd) SetWindowTextA(hwnd, strCView(title));
}

void NativeControlPane::TakesNativeFocus() {
    focusable_ = true;
    Subclass();
}

bool NativeControlPane::CanTakeFocus() { return focusable_ && hwnd && enabled && Shown() && !closing; }

void NativeControlPane::TakeFocus() {
    // Skips SetFocus when the control already has the focus, so no extra focus messages are sent.
    if (focusable_ && hwnd && GetFocus() != hwnd) SetFocus(hwnd);
}

LRESULT NativeControlPane::WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // When setFocusPane made this pane the focus pane first, focusPane() already equals this and
    // the message passes straight through.
    if (message == WM_SETFOCUS && focusable_ && focusPane() != this) {
        LRESULT result = previousProcedure_ ? CallWindowProcA(previousProcedure_, hwnd, message, wParam, lParam) : 0;
        focusPaneInWindow(this);
        return result;
    }
    if (previousProcedure_) return CallWindowProcA(previousProcedure_, hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void NativeControlPane::SetEnabled(bool enabled, bool redraw) {
    Pane::SetEnabled(enabled, redraw);
    // Uses the stored state, not the argument, because the base returns early when nothing
    // changed; the control is resynced either way.
    if (hwnd) EnableWindow(hwnd, this->enabled ? TRUE : FALSE);
}

}  // namespace rt
