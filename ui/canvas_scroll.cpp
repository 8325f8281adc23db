// Canvas scrolling: shifts the canvas's pixels with ScrollWindow and, when
// asked, moves the controls that the canvas contains along with them.

#include "ui/control_dictionary.h"
#include "ui/picture_object.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "ui/window_pane.h"

extern "C" void canvasScroll(ObjectInstance* canvas, int32_t dx, int32_t dy, int32_t left, int32_t top,
                             int32_t width, int32_t height, int32_t moveControls) {
    if (!rt::isCanvasObject(canvas) || (dx == 0 && dy == 0)) return;
    rt::Pane* pane = rt::controlPaneField(canvas);
    if (!pane) return;
    rt::PaneBounds bounds = pane->bounds;
    if (width == rt::kNaturalSize) width = bounds.width();
    if (height == rt::kNaturalSize) height = bounds.height();
    // The rectangle is relative to the canvas; a canvas without a window of
    // its own scrolls inside its window's client area.
    RECT area{left, top, left + width, top + height};
    HWND target = pane->hwnd;
    if (!target) {
        rt::WindowPane* window = pane->TopWindow();
        target = window ? window->hwnd : nullptr;
        OffsetRect(&area, bounds.left, bounds.top);
    }
    if (target) ScrollWindow(target, dx, dy, &area, &area);

    ObjectInstance* window = rt::controlWindowField(canvas);
    rt::ControlDictionary* controls = window ? rt::controlDictionaryOf(window) : nullptr;
    if (!controls || (moveControls & 0xFF) == 0) return;
    for (auto* e = controls->first(); e; e = e->nextInOrder) {
        ObjectInstance* control = e->control;
        if (!rt::isRectControlObject(control) ||
            rt::fieldAt<ObjectInstance*>(control, rt::layout::controlObject::Canvas) != canvas)
            continue;
        rt::PaneBounds b = rt::controlBounds(control);
        b.left = int16_t(b.left + dx), b.right = int16_t(b.right + dx);
        b.top = int16_t(b.top + dy), b.bottom = int16_t(b.bottom + dy);
        rt::setControlBounds(control, b);
        if (rt::Pane* p = rt::controlPaneField(control)) p->SetBounds(b, false);
    }
}
