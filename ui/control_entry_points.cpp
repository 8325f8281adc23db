// Entry points of controls that every RectControl (and, for visibility, a Line) shares: position, size,
// visibility, enabling, the lock edges, the mouse, the window, refreshing and
// focus, and the pane accessors (plain stored fields whose change repaints
// the control).
#include <windows.h>

#include "object/string_value.h"
#include "ui/input_translation.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

using namespace rt;
namespace C = rt::layout::controlObject;

namespace {
// Only RectControls and Lines have a pane, and only once it is made; any other object, or one
// whose pane field is still null, yields null, so every caller below skips its pane step.
Pane* paneOf(ObjectInstance* control) { return isPanedControlObject(control) ? controlPaneField(control) : nullptr; }

void repaint(ObjectInstance* control) {
    if (Pane* p = paneOf(control)) p->Invalidate();
}

// Reads the cursor in screen coordinates and maps it into the window's client area. The window
// pane stored on the control is used first, else the pane of its window object; with neither, or
// no native handle yet, the screen position comes back unchanged.
POINT cursorInWindow(ObjectInstance* control) {
    POINT p{0, 0};
    GetCursorPos(&p);
    WindowPane* w = isControlObject(control) ? controlWindowPaneField(control) : nullptr;
    if (!w && isControlObject(control))
        if (ObjectInstance* window = controlWindowField(control); isWindowObject(window)) w = windowPaneField(window);
    if (w && w->hwnd) ScreenToClient(w->hwnd, &p);
    return p;
}

// Writes value only when it differs and reports whether it did, so the pane setters below repaint
// only on a real change; storing the same value twice costs no redraw.
template <typename T>
bool storeChanged(ObjectInstance* o, int32_t offset, T value) {
    if (fieldAt<T>(o, offset) == value) return false;
    fieldAt<T>(o, offset) = value;
    return true;
}
}  // namespace

extern "C" {

// Selector 0 to 3 picks Left, Top, Width or Height; any other selector, or an object that is not a
// RectControl, reads as 0.
int32_t ctlPosGetter(ObjectInstance* control, int32_t selector) {
    if (!isRectControlObject(control) || selector < 0 || selector > 3) return 0;
    static constexpr int32_t kFields[] = {C::Left, C::Top, C::Width, C::Height};
    return fieldAt<int32_t>(control, kFields[selector]);
}

void ctlPosSetter(ObjectInstance* control, int32_t selector, int32_t value) {
    if (!isRectControlObject(control) || selector < 0 || selector > 3) return;
    static constexpr int32_t kFields[] = {C::Left, C::Top, C::Width, C::Height};
    // Left and top move (the size stays); width and height keep the corner.
    fieldAt<int32_t>(control, kFields[selector]) = value;
    // The pane's bounds are rebuilt from all four fields, so one setter call moves or resizes the
    // native pane at once; without a pane only the field changes.
    if (Pane* p = paneOf(control)) p->SetBounds(controlBounds(control), true);
}

int32_t controlVisibleGetter(ObjectInstance* control, int32_t) {
    return isPanedControlObject(control) ? fieldAt<uint8_t>(control, C::Visible) : 0;
}

void ControlVisibleSetter(ObjectInstance* control, int32_t, int32_t visible) {
    if (!isPanedControlObject(control)) return;
    // Only the low byte counts: 256 reads as hidden, 1 as shown.
    bool v = (visible & 0xFF) != 0;
    fieldAt<uint8_t>(control, C::Visible) = v;
    if (Pane* p = paneOf(control)) p->StateChanged(v ? kStateShow : kStateHide);
}

int32_t controlEnabledGetter(ObjectInstance* control, int32_t) {
    return isRectControlObject(control) ? fieldAt<uint8_t>(control, C::Enabled) : 0;
}

void controlEnabledSetter(ObjectInstance* control, int32_t, int32_t enabled) {
    if (!isRectControlObject(control)) return;
    bool e = (enabled & 0xFF) != 0;
    fieldAt<uint8_t>(control, C::Enabled) = e;
    if (Pane* p = paneOf(control)) p->StateChanged(e ? kStateEnable : kStateDisable);
}

// Each use defines a getter and setter pair for one lock edge; unlike the setters above, they only
// store the flag and tell no pane.
#define CONTROL_LOCK(NAME, FIELD)                                                  \
    int32_t controlLock##NAME##Getter(ObjectInstance* c, int32_t) {                 \
        return isRectControlObject(c) ? fieldAt<uint8_t>(c, FIELD) : 0;             \
    }                                                                               \
    void controlLock##NAME##Setter(ObjectInstance* c, int32_t, int32_t v) {         \
        if (isRectControlObject(c)) fieldAt<uint8_t>(c, FIELD) = (v & 0xFF) != 0;   \
    }
CONTROL_LOCK(Left, C::LockLeft)
CONTROL_LOCK(Top, C::LockTop)
CONTROL_LOCK(Right, C::LockRight)
CONTROL_LOCK(Bottom, C::LockBottom)

void controlBalloonHelpSetter(ObjectInstance* control, int32_t offset, StringValue* text) {
    if (!isControlObject(control)) return;
    // An offset of 0 selects the layout's default field. The text is kept both in the object and
    // in the pane's own copy, so an existing pane shows the new help at once.
    strAssign(&fieldAt<StringValue*>(control, offset ? offset : layout::control::BalloonHelp), text);
    if (Pane* p = paneOf(control)) strAssign(&p->helpText, text);
}

void controlDisabledBalloonHelpSetter(ObjectInstance* control, int32_t offset, StringValue* text) {
    if (!isControlObject(control)) return;
    strAssign(&fieldAt<StringValue*>(control, offset ? offset : layout::control::DisabledBalloonHelp), text);
    if (Pane* p = paneOf(control)) strAssign(&p->disabledHelpText, text);
}

void controlMouseCursorSetter(ObjectInstance* control, int32_t offset, ObjectInstance* cursor) {
    if (!isControlObject(control)) return;
    objectAssign(&fieldAt<ObjectInstance*>(control, offset ? offset : layout::control::MouseCursor), cursor);
    // The pane gets a native cursor handle through the paint hook; a nil cursor, or no hook
    // installed, leaves the pane with no cursor of its own.
    if (Pane* p = paneOf(control))
        p->cursor = cursor && paintHooks().cursorHandle ? paintHooks().cursorHandle(cursor) : nullptr;
}

int32_t controlMouseXGetter(ObjectInstance* control, int32_t) {
    return isControlObject(control) ? cursorInWindow(control).x : 0;
}
int32_t controlMouseYGetter(ObjectInstance* control, int32_t) {
    return isControlObject(control) ? cursorInWindow(control).y : 0;
}

ObjectInstance* controlWindowGetter(ObjectInstance* control, int32_t) {
    if (!isControlObject(control)) return nullptr;
    ObjectInstance* w = controlWindowField(control);
    // The window is returned with a reference added for the caller, as entry-point results are.
    lockObject(w);
    return w;
}

void RuntimeControlRefresh(ObjectInstance* control) {
    Pane* p = paneOf(control);
    if (!p) return;
    p->Invalidate();
    // Invalidating only marks the area; UpdateWindow then paints it at once, first for the top
    // window and then for a pane that has a native handle of its own.
    if (WindowPane* w = p->TopWindow(); w && w->hwnd) UpdateWindow(w->hwnd);
    if (p->hwnd) UpdateWindow(p->hwnd);
}

void RuntimeControlRefreshRect(ObjectInstance* control, int32_t x, int32_t y, int32_t width, int32_t height) {
    Pane* p = paneOf(control);
    WindowPane* w = p ? p->TopWindow() : nullptr;
    if (!w || !w->hwnd) return;
    // x and y are relative to the control, so they are shifted by the pane's bounds within the
    // window: with bounds.left 10, x 5 and width 20, the invalid rectangle runs from 15 to 35.
    RECT r{p->bounds.left + x, p->bounds.top + y, p->bounds.left + x + width, p->bounds.top + y + height};
    InvalidateRect(w->hwnd, &r, TRUE);
    UpdateWindow(w->hwnd);
}

void RuntimeSetFocus(ObjectInstance* control) {
    Pane* p = paneOf(control);
    if (p && p->CanTakeFocus()) focusPaneInWindow(p);
}

// ---- pane accessors: the parameter is the field's offset ----
StringValue* paneStringGetter(ObjectInstance* o, int32_t offset) {
    if (!o) return nullptr;
    StringValue* s = fieldAt<StringValue*>(o, offset);
    strLock(s);
    return s;
}
void paneStringSetter(ObjectInstance* o, int32_t offset, StringValue* value) {
    if (!o) return;
    // Strings compare by text, not identity, so assigning equal text held by another string object
    // neither replaces the field nor repaints.
    if (strView(fieldAt<StringValue*>(o, offset)) == strView(value)) return;
    strAssign(&fieldAt<StringValue*>(o, offset), value);
    repaint(o);
}
int32_t paneBoolGetter(ObjectInstance* o, int32_t offset) { return o ? fieldAt<uint8_t>(o, offset) : 0; }
void paneBoolSetter(ObjectInstance* o, int32_t offset, int32_t value) {
    if (o && storeChanged<uint8_t>(o, offset, (value & 0xFF) != 0)) repaint(o);
}
int32_t paneIntGetter(ObjectInstance* o, int32_t offset) { return o ? fieldAt<int32_t>(o, offset) : 0; }
void paneIntSetter(ObjectInstance* o, int32_t offset, int32_t value) {
    if (o && storeChanged<int32_t>(o, offset, value)) repaint(o);
}
int32_t paneShortGetter(ObjectInstance* o, int32_t offset) { return o ? fieldAt<int16_t>(o, offset) : 0; }
void paneShortSetter(ObjectInstance* o, int32_t offset, int32_t value) {
    // The value is cut to 16 bits before comparing: 70000 is stored as 4464.
    if (o && storeChanged<int16_t>(o, offset, int16_t(value))) repaint(o);
}
ObjectInstance* paneObjGetter(ObjectInstance* o, int32_t offset) {
    if (!o) return nullptr;
    ObjectInstance* v = fieldAt<ObjectInstance*>(o, offset);
    lockObject(v);
    return v;
}
void paneObjSetter(ObjectInstance* o, int32_t offset, ObjectInstance* value) {
    // Objects compare by identity; passing the same object again does nothing.
    if (!o || fieldAt<ObjectInstance*>(o, offset) == value) return;
    objectAssign(&fieldAt<ObjectInstance*>(o, offset), value);
    repaint(o);
}

}  // extern "C"
