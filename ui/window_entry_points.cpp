// Entry points of windows: showing, hiding, closing and modal runs, window
// properties, refreshing, focus and the mouse position. Each does nothing
// (or answers 0) for an object without a pane where a pane is needed.
#include <windows.h>

#include "runtime/event_loop.h"
#include "object/string_value.h"
#include "ui/input_translation.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "ui/window_pane.h"

using namespace rt;
namespace W = rt::layout::windowObject;

namespace {
// Answers null both for non-windows and for windows without a pane, so every entry point below
// treats the two cases alike.
WindowPane* paneOf(ObjectInstance* window) { return isWindowObject(window) ? windowPaneField(window) : nullptr; }

void invalidateWindow(WindowPane* pane) {
    if (pane && pane->hwnd) InvalidateRect(pane->hwnd, nullptr, TRUE);
}

// Without a window handle the point stays in screen coordinates. If GetCursorPos fails, the point
// stays at 0,0.
POINT cursorInClient(HWND hwnd) {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (hwnd) ScreenToClient(hwnd, &p);
    return p;
}

int16_t& field16(ObjectInstance* w, int32_t offset) { return fieldAt<int16_t>(w, offset); }
uint8_t& field8(ObjectInstance* w, int32_t offset) { return fieldAt<uint8_t>(w, offset); }
}  // namespace

extern "C" {

// The Visible field is updated as well as the pane, so it still holds the last state if the pane
// goes away.
void RuntimeShowWindow(ObjectInstance* window) {
    if (WindowPane* p = paneOf(window)) {
        field8(window, W::Visible) = 1;
        p->Show();
    }
}

void RuntimeHideWindow(ObjectInstance* window) {
    if (WindowPane* p = paneOf(window)) {
        field8(window, W::Visible) = 0;
        p->Hide();
    }
}

void RuntimeCloseWindow(ObjectInstance* window) {
    if (WindowPane* p = paneOf(window)) p->CancelClose();
}

// The borrowed reference keeps the window alive while events run. The pane is looked up again each
// turn because a handler may remove it. The loop ends on a quit request, when the pane is gone or
// when it is no longer shown.
void RuntimeShowModal(ObjectInstance* window) {
    WindowPane* p = paneOf(window);
    if (!p) return;
    ObjRef keep = ObjRef::borrow(window);
    RuntimeShowWindow(window);
    while (!quitRequested()) {
        p = paneOf(window);
        if (!p || !p->shown) break;
        runLoopIteration();
    }
}

// When a pane exists, its shown flag wins over the stored field.
int32_t WindowVisibleGetter(ObjectInstance* window, int32_t) {
    if (!isWindowObject(window)) return 0;
    if (WindowPane* p = paneOf(window)) return p->shown;
    return field8(window, W::Visible);
}

// Only the low byte counts, so 0x100 hides the window.
void WindowVisibleSetter(ObjectInstance* window, int32_t, int32_t visible) {
    if (!isWindowObject(window)) return;
    if (paneOf(window)) {
        if (visible & 0xFF) RuntimeShowWindow(window);
        else RuntimeHideWindow(window);
    } else {
        field8(window, W::Visible) = (visible & 0xFF) != 0;
    }
}

// Hands the caller a locked reference to the stored title, or null for a non-window.
StringValue* windowTitleGetter(ObjectInstance* window, int32_t) {
    if (!isWindowObject(window)) return nullptr;
    StringValue* t = fieldAt<StringValue*>(window, W::Title);
    strLock(t);
    return t;
}

void windowTitleSetter(ObjectInstance* window, int32_t, StringValue* title) {
    if (!isWindowObject(window)) return;
    strAssign(&fieldAt<StringValue*>(window, W::Title), title);
    if (WindowPane* p = paneOf(window)) p->SetTitle(title);
}

// Selectors 0 to 3 mean left, top, width and height; any other selector answers 0. The pane's live
// bounds are used when there is a pane, otherwise the stored 16-bit fields.
int32_t windowPosGetter(ObjectInstance* window, int32_t selector) {
    if (!isWindowObject(window)) return 0;
    if (WindowPane* p = paneOf(window)) {
        const PaneBounds& b = p->windowBounds;
        switch (selector) {
        case 0: return b.left;
        case 1: return b.top;
        case 2: return b.width();
        case 3: return b.height();
        }
        return 0;
    }
    switch (selector) {
    case 0: return field16(window, W::Left);
    case 1: return field16(window, W::Top);
    case 2: return field16(window, W::Width);
    case 3: return field16(window, W::Height);
    }
    return 0;
}

// Moving keeps the size. For example, with left 10 and right 110, selector 0 with value 50 gives
// left 50 and right 150. Width and height keep left and top. The new bounds are then copied back
// into the fields. A move calls Moved, while a size change only sets sizeChangedByProgram.
void windowPosSetter(ObjectInstance* window, int32_t selector, int32_t value) {
    if (!isWindowObject(window) || selector < 0 || selector > 3) return;
    static constexpr int32_t kFields[] = {W::Left, W::Top, W::Width, W::Height};
    WindowPane* p = paneOf(window);
    if (!p) {
        field16(window, kFields[selector]) = int16_t(value);
        return;
    }
    PaneBounds b = p->windowBounds;
    switch (selector) {
    case 0: b = {b.top, int16_t(value), b.bottom, int16_t(value + b.width())}; break;
    case 1: b = {int16_t(value), b.left, int16_t(value + b.height()), b.right}; break;
    case 2: b.right = int16_t(b.left + value); break;
    case 3: b.bottom = int16_t(b.top + value); break;
    }
    p->windowBounds = b;
    field16(window, W::Left) = b.left;
    field16(window, W::Top) = b.top;
    field16(window, W::Width) = int16_t(b.width());
    field16(window, W::Height) = int16_t(b.height());
    if (selector < 2) p->Moved();
    else p->sizeChangedByProgram = true;
}

// Generates a getter and setter over a 16-bit field. The setter truncates the value to 16 bits,
// and a non-window answers 0.
#define WINDOW_SHORT_PROPERTY(NAME, FIELD)                                             \
    int32_t window##NAME##Getter(ObjectInstance* w, int32_t) {                          \
        return isWindowObject(w) ? field16(w, FIELD) : 0;                               \
    }                                                                                   \
    void window##NAME##Setter(ObjectInstance* w, int32_t, int32_t v) {                  \
        if (isWindowObject(w)) field16(w, FIELD) = int16_t(v);                          \
    }
// Generates a getter and setter over a byte flag. The setter stores 1 when the low byte is
// non-zero.
#define WINDOW_BOOL_PROPERTY(NAME, FIELD)                                              \
    int32_t window##NAME##Getter(ObjectInstance* w, int32_t) {                          \
        return isWindowObject(w) ? field8(w, FIELD) : 0;                                \
    }                                                                                   \
    void window##NAME##Setter(ObjectInstance* w, int32_t, int32_t v) {                  \
        if (isWindowObject(w)) field8(w, FIELD) = (v & 0xFF) != 0;                      \
    }
// Frame, placement and the boxes take effect when the window is built.
WINDOW_SHORT_PROPERTY(Placement, W::Placement)
WINDOW_SHORT_PROPERTY(Frame, W::Frame)
WINDOW_BOOL_PROPERTY(CloseBox, W::CloseBox)
WINDOW_BOOL_PROPERTY(GrowIcon, W::GrowIcon)
WINDOW_BOOL_PROPERTY(ZoomIcon, W::ZoomIcon)

ObjectInstance* windowBackdropGetter(ObjectInstance* window, int32_t) {
    if (!isWindowObject(window)) return nullptr;
    // The backdrop is returned locked, matching the title getter.
    ObjectInstance* b = fieldAt<ObjectInstance*>(window, W::Backdrop);
    lockObject(b);
    return b;
}

void windowBackdropSetter(ObjectInstance* window, int32_t, ObjectInstance* picture) {
    if (!isWindowObject(window)) return;
    objectAssign(&fieldAt<ObjectInstance*>(window, W::Backdrop), picture);
    invalidateWindow(paneOf(window));
}

int32_t windowBackColorGetter(ObjectInstance* window, int32_t) {
    return isWindowObject(window) ? fieldAt<int32_t>(window, W::BackColor) : 0;
}

// The field keeps all 32 bits, but the pane gets only the low 24. The window is repainted only
// when the value changed and HasBackColor is set. Without a pane, only the field changes.
void windowBackColorSetter(ObjectInstance* window, int32_t, int32_t colour) {
    if (!isWindowObject(window)) return;
    bool changed = fieldAt<int32_t>(window, W::BackColor) != colour;
    fieldAt<int32_t>(window, W::BackColor) = colour;
    WindowPane* p = paneOf(window);
    if (!p) return;
    p->backgroundColour = uint32_t(colour) & 0xFFFFFF;
    p->backgroundColourSet = true;
    if (changed && field8(window, W::HasBackColor)) invalidateWindow(p);
}

int32_t windowHasBackColorGetter(ObjectInstance* window, int32_t) {
    return isWindowObject(window) ? field8(window, W::HasBackColor) : 0;
}

// Repaints only when the flag actually changes.
void windowHasBackColorSetter(ObjectInstance* window, int32_t, int32_t has) {
    if (!isWindowObject(window)) return;
    bool value = (has & 0xFF) != 0;
    bool changed = field8(window, W::HasBackColor) != value;
    field8(window, W::HasBackColor) = value;
    if (changed) invalidateWindow(paneOf(window));
}

void windowBalloonHelpSetter(ObjectInstance* window, int32_t, StringValue* text) {
    if (isWindowObject(window)) strAssign(&fieldAt<StringValue*>(window, layout::window::BalloonHelp), text);
}

// An offset of 0 selects the default MouseCursor field. The pane's cursor handle comes from the
// cursorHandle hook, and is null when there is no cursor or no hook.
void formMouseCursorSetter(ObjectInstance* window, int32_t offset, ObjectInstance* cursor) {
    if (!isWindowObject(window)) return;
    objectAssign(&fieldAt<ObjectInstance*>(window, offset ? offset : layout::window::MouseCursor), cursor);
    if (WindowPane* p = paneOf(window))
        p->cursor = cursor && paintHooks().cursorHandle ? paintHooks().cursorHandle(cursor) : nullptr;
}

// Counts only entries that are controls, walking the dictionary in its insertion order. Without a
// dictionary the count is 0.
int32_t windowControlCountGetter(ObjectInstance* window, int32_t) {
    ControlDictionary* d = controlDictionaryOf(window);
    int32_t n = 0;
    if (d)
        for (auto* e = d->first(); e; e = e->nextInOrder) n += isControlObject(e->control);
    return n;
}

// The index counts controls only. The post-decrement makes index 0 match the first control. The
// result is locked for the caller.
ObjectInstance* windowControl(ObjectInstance* window, int32_t index) {
    ControlDictionary* d = controlDictionaryOf(window);
    if (!d || index < 0) return nullptr;
    for (auto* e = d->first(); e; e = e->nextInOrder)
        if (isControlObject(e->control) && index-- == 0) {
            lockObject(e->control);
            return e->control;
        }
    return nullptr;
}

// UpdateWindow after invalidating makes the repaint happen now instead of waiting for the next
// paint message.
void formRefresh(ObjectInstance* window) {
    if (WindowPane* p = paneOf(window)) {
        p->Invalidate();
        UpdateWindow(p->hwnd);
    }
}

void formRefreshRect(ObjectInstance* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (WindowPane* p = paneOf(window)) {
        // Width and height become right and bottom edges. For example, x 10 and width 20 give
        // right 30.
        RECT r{x, y, x + width, y + height};
        InvalidateRect(p->hwnd, &r, TRUE);
        UpdateWindow(p->hwnd);
    }
}

void formSetFocus(ObjectInstance* window) {
    if (WindowPane* p = paneOf(window)) {
        // Sets the system focus to the window handle and the runtime's focus pane to this pane.
        if (p->hwnd) SetFocus(p->hwnd);
        setFocusPane(p);
    }
}

void clearFocus(ObjectInstance* window) {
    // Clears the focus pane whichever window holds it, as long as this window has a pane.
    if (paneOf(window)) setFocusPane(nullptr);
}

// Mouse coordinates are relative to the window's client area, or 0 when there is no pane.
int32_t windowMouseXGetter(ObjectInstance* window, int32_t) {
    WindowPane* p = paneOf(window);
    return p ? cursorInClient(p->hwnd).x : 0;
}

int32_t windowMouseYGetter(ObjectInstance* window, int32_t) {
    WindowPane* p = paneOf(window);
    return p ? cursorInClient(p->hwnd).y : 0;
}

}  // extern "C"
