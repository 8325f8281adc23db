/*
 * Pane for a canvas control. Drawing paints the Backdrop picture, then raises Paint with a
 * Graphics made by the paint hooks. Mouse presses go to child panes first and then to the canvas's
 * MouseDown handler, whose true answer makes this pane the capture pane for drag and up events. A
 * PaneGuard detects a pane closed during a handler, so no pane state is used afterwards.
 */
#include "ui/canvas_pane.h"

#include "object/builtin_layouts.h"
#include "ui/drawn_pane.h"
#include "ui/event_raising.h"
#include "ui/pane_graphics.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {

CanvasPane::CanvasPane(Pane* parent, const PaneBounds& b, ObjectInstance* canvas)
    : Pane(parent, b), canvas_(canvas) {}

Pane* CanvasPane::Create(ObjectInstance* control, WindowPane* window) {
    // Transparent unless a Paint handler exists.
    DWORD exStyle = findEventHandler(control, "Paint") ? 0 : WS_EX_TRANSPARENT;
    auto* pane = new CanvasPane(parentPaneFor(control, window), controlBounds(control), control);
    // When the native child can't be created, the pane is closed and null is returned, so callers
    // get no half-made pane.
    if (!pane->CreateNativeChild("KX_Pane", "", 0, exStyle)) {
        pane->Close();
        return nullptr;
    }
    return pane;
}

void CanvasPane::DrawContent(void* state) {
    if (!Shown() || closing || !canvas_ || !state) return;
    PaintHooks& ph = paintHooks();
    if (ObjectInstance* backdrop = fieldAt<ObjectInstance*>(canvas_, layout::canvas::Backdrop); backdrop && ph.drawPicture)
        ph.drawPicture(state, backdrop, 0, 0);
    if (!findEventHandler(canvas_, "Paint") || !ph.newGraphics) return;
    // The borrowed reference holds the canvas across the handler. The Graphics from newGraphics is
    // adopted, and released when g goes out of scope.
    ObjRef keep = ObjRef::borrow(canvas_);
    ObjRef g = ObjRef::adopt(ph.newGraphics(this, state));
    if (g.get()) raiseEvent(canvas_, "Paint", g.get());
}

void CanvasPane::DrawInto(void* state) {
    PaneGuard guard(this);
    drawPaneContentInto(this, static_cast<GraphicsState*>(state));
    // Children are drawn only if the pane survived drawing its own content.
    if (guard) Pane::DrawInto(state);
}

bool CanvasPane::MouseDown(int x, int y, int modifiers) {
    if (!enabled || closing || !canvas_) return false;
    PaneGuard guard(this);
    if (RouteMouseDown(x, y, modifiers)) return true;
    // A pane closed during child routing reports the press as handled without touching canvas_.
    if (!guard) return true;
    ObjRef keep = ObjRef::borrow(canvas_);
    // Points are made canvas-relative: with bounds.left 10, x 25 reaches the handler as 15. A
    // false answer leaves capture unset.
    if (!raiseBooleanEvent(canvas_, "MouseDown", x - bounds.left, y - bounds.top)) return false;
    if (guard) setMouseCapturePane(this);
    return true;
}

void CanvasPane::MouseDrag(int x, int y) {
    if (canvas_) raiseEvent(canvas_, "MouseDrag", x - bounds.left, y - bounds.top);
}

void CanvasPane::MouseUp(int x, int y) {
    if (canvas_) raiseEvent(canvas_, "MouseUp", x - bounds.left, y - bounds.top);
}

}  // namespace rt
