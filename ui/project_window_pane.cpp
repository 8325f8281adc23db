// The peer of a window built from a description: raises the window's and its
// controls' events and keeps controls locked to the right and bottom edges in
// place when the window is resized.
#include "object/class_registry.h"
#include "ui/control_binding_hooks.h"
#include "ui/event_raising.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "ui/window_pane.h"

namespace rt {
namespace {
namespace W = layout::windowObject;
namespace C = layout::controlObject;

// A pane with no application window has no dictionary, and callers treat null as having no
// controls.
ControlDictionary* dictionaryOf(WindowPane* w) {
    return w->applicationWindow ? controlDictionaryOf(w->applicationWindow) : nullptr;
}

// The controls of the window in dictionary order, each with a reference, so
// that handlers may change the dictionary while the walk goes on.
std::vector<ObjRef> controlsOf(WindowPane* w) {
    std::vector<ObjRef> all;
    if (ControlDictionary* d = dictionaryOf(w))
        for (auto* e = d->first(); e; e = e->nextInOrder) all.push_back(ObjRef::borrow(e->control));
    return all;
}

// A control whose pane has not been made yet counts as hidden.
bool paneShown(ObjectInstance* control) {
    Pane* p = controlPaneField(control);
    return p && p->Shown();
}
}  // namespace

// The backdrop picture is drawn at the origin before Paint, so the handler draws on top of it.
// Paint is raised only when the window has a handler and the graphics hook exists. The graphics
// object is adopted, so it is released after the event.
void ProjectWindowPane::DrawContent(void* state) {
    ObjectInstance* window = applicationWindow;
    if (!window) return;
    auto& ph = paintHooks();
    if (ObjectInstance* backdrop = fieldAt<ObjectInstance*>(window, W::Backdrop); backdrop && ph.drawPicture && state)
        ph.drawPicture(state, backdrop, 0, 0);
    if (!findEventHandler(window, "Paint") || !ph.newGraphics) return;
    ObjRef g = ObjRef::adopt(ph.newGraphics(this, state));
    if (g.get()) raiseEvent(window, "Paint", g.get());
}

// Child controls get the first chance through RouteMouseDown. If the pane is gone after routing,
// the method still reports the click as handled. When the window's MouseDown handler returns true,
// this pane takes the mouse capture.
bool ProjectWindowPane::MouseDown(int x, int y, int modifiers) {
    PaneGuard guard(this);
    if (RouteMouseDown(x, y, modifiers)) return true;
    if (!guard || !applicationWindow) return true;
    if (raiseBooleanEvent(applicationWindow, "MouseDown", x, y)) {
        if (guard) setMouseCapturePane(this);
        return true;
    }
    return false;
}

void ProjectWindowPane::MouseDrag(int x, int y) { raiseEvent(applicationWindow, "MouseDrag", x, y); }
void ProjectWindowPane::MouseUp(int x, int y) { raiseEvent(applicationWindow, "MouseUp", x, y); }

// Works on two passes over one held snapshot. Exits come first for each control marked inside that
// the point has left or that is hidden, so one control's MouseExit precedes another's MouseEnter.
// A guard check follows every event because a handler may close the window. Canvas controls get
// local coordinates: the point (50,40) over a canvas at left 10, top 20 arrives as (40,20).
void ProjectWindowPane::MouseMove(int x, int y) {
    PaneGuard guard(this);
    std::vector<ObjRef> controls = controlsOf(this);
    for (ObjRef& c : controls) {
        ObjectInstance* o = c.get();
        if (!isRectControlObject(o) || !controlFlag(o, C::MouseInside)) continue;
        if (!paneShown(o) || !controlPaneField(o)->bounds.contains(x, y)) {
            fieldAt<uint8_t>(o, C::MouseInside) = 0;
            raiseEvent(o, "MouseExit");
            if (!guard) return;
        }
    }
    for (ObjRef& c : controls) {
        ObjectInstance* o = c.get();
        if (!isRectControlObject(o) || !paneShown(o)) continue;
        PaneBounds b = controlPaneField(o)->bounds;
        if (!b.contains(x, y)) continue;
        if (!controlFlag(o, C::MouseInside)) {
            fieldAt<uint8_t>(o, C::MouseInside) = 1;
            raiseEvent(o, "MouseEnter");
            if (!guard) return;
        }
        if (isCanvasObject(o)) raiseEvent(o, "MouseMove", x - b.left, y - b.top);
        else raiseEvent(o, "MouseMove", x, y);
        if (!guard) return;
    }
    raiseEvent(applicationWindow, "MouseMove", x, y);
}

bool ProjectWindowPane::KeyDown(int key, int, int) {
    if (!applicationWindow) return false;
    // The key code is cut to a single char and passed as a one-byte string.
    char c = char(key);
    Str text = Str::adopt(strMake(&c, 1));
    return raiseBooleanEvent(applicationWindow, "KeyDown", text.get());
}

// Activate raises the event before the base activation, while Deactivate runs the base step first
// and then raises the event.
void ProjectWindowPane::Activate() {
    PaneGuard guard(this);
    raiseEvent(applicationWindow, "Activate");
    if (guard) ActivateBase();
}

void ProjectWindowPane::Deactivate() {
    DeactivateBase();
    raiseEvent(applicationWindow, "Deactivate");
}

void ProjectWindowPane::MouseEnter() { raiseEvent(applicationWindow, "MouseEnter"); }

void ProjectWindowPane::MouseExit() {
    PaneGuard guard(this);
    for (ObjRef& c : controlsOf(this)) {
        ObjectInstance* o = c.get();
        if (!isRectControlObject(o) || !controlFlag(o, C::MouseInside)) continue;
        fieldAt<uint8_t>(o, C::MouseInside) = 0;
        raiseEvent(o, "MouseExit");
        if (!guard) return;
    }
    raiseEvent(applicationWindow, "MouseExit");
}

// The new position is stored in the object before the event, so a Moved handler reads the current
// Left and Top.
void ProjectWindowPane::Moved() {
    if (!applicationWindow) return;
    fieldAt<int16_t>(applicationWindow, W::Left) = windowBounds.left;
    fieldAt<int16_t>(applicationWindow, W::Top) = windowBounds.top;
    raiseEvent(applicationWindow, "Moved");
}

// The deltas are taken against the stored size before it is overwritten. For a stored size of
// 300x200 and a new size of 340x180, dw is 40 and dh is -20.
void ProjectWindowPane::Resized() {
    ObjectInstance* window = applicationWindow;
    if (!window) return;
    int w = width, h = height;
    int dw = w - fieldAt<int16_t>(window, W::StoredWidth);
    int dh = h - fieldAt<int16_t>(window, W::StoredHeight);
    fieldAt<int16_t>(window, W::Left) = windowBounds.left;
    fieldAt<int16_t>(window, W::Top) = windowBounds.top;
    fieldAt<int16_t>(window, W::Width) = int16_t(w);
    fieldAt<int16_t>(window, W::Height) = int16_t(h);
    fieldAt<int16_t>(window, W::StoredWidth) = int16_t(w);
    fieldAt<int16_t>(window, W::StoredHeight) = int16_t(h);
    LayoutLockedControls(dw, dh);
    raiseEvent(window, "Resized");
}

// A right-locked control has its right edge moved by dw. Unless it is also locked left, its left
// edge moves too, so it slides instead of stretching. Bounds 200..280 with dw 40 become 240..320,
// or 200..320 with LockLeft. The object's bounds are set before the pane's.
void ProjectWindowPane::LayoutLockedControls(int dw, int dh) {
    if (dw == 0 && dh == 0) return;
    for (ObjRef& c : controlsOf(this)) {
        ObjectInstance* o = c.get();
        if (!isRectControlObject(o)) continue;
        bool right = controlFlag(o, C::LockRight), bottom = controlFlag(o, C::LockBottom);
        if (!right && !bottom) continue;
        PaneBounds b = controlBounds(o);
        if (right) {
            b.right = int16_t(b.right + dw);
            if (!controlFlag(o, C::LockLeft)) b.left = int16_t(b.left + dw);
        }
        if (bottom) {
            b.bottom = int16_t(b.bottom + dh);
            if (!controlFlag(o, C::LockTop)) b.top = int16_t(b.top + dh);
        }
        setControlBounds(o, b);
        if (Pane* p = controlPaneField(o)) p->SetBounds(b, true);
    }
}

// A CancelClose handler returning true keeps the window open. The closing check stops re-entry
// while a close is already running.
void ProjectWindowPane::CancelClose() {
    if (closing) return;
    PaneGuard guard(this);
    if (raiseBooleanEvent(applicationWindow, "CancelClose")) return;
    if (guard) Close();
}

// Setting closing first makes nested Close or CancelClose calls return at once. Focus leaves a
// control's pane before that control's Close event. Every control gets Close before the window
// does, and bindings are released and the dictionary cleared only after all the events.
void ProjectWindowPane::Close() {
    if (closing) return;
    closing = true;
    PaneGuard guard(this);
    std::vector<ObjRef> controls = controlsOf(this);
    for (ObjRef& c : controls) {
        ObjectInstance* o = c.get();
        if (Pane* p = controlPaneField(o); p && p == focusPane()) setFocusPane(nullptr);
        raiseEvent(o, "Close");
        if (!guard) return;
    }
    ObjRef window = ObjRef::borrow(applicationWindow);
    raiseEvent(window.get(), "Close");
    if (!guard) return;
    if (auto release = controlBindingHooks().releaseBindings)
        for (ObjRef& c : controls) release(c.get());
    controls.clear();
    if (ControlDictionary* d = dictionaryOf(this)) d->clear();
    closing = false;
    WindowPane::Close();
}

}  // namespace rt
