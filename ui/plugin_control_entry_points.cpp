// The routines plug-ins call on their controls: bounds, visibility, the
// window and native handles, drawing and invalidating, and the colour behind
// a control.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "ui/graphics_object.h"
#include "ui/pane_graphics.h"
#include "ui/plugin_pane.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

extern "C" void ControlVisibleSetter(ObjectInstance* control, int32_t, int32_t visible);

namespace rt {
namespace {

Pane* paneOf(ObjectInstance* control) { return isPanedControlObject(control) ? controlPaneField(control) : nullptr; }

bool encloses(const PaneBounds& outer, const PaneBounds& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The colour of the nearest pane behind `pane`: the last shown pane in front
// order before it that encloses it (and is not the same rectangle within it),
// else the window's own background.
bool backgroundBehind(Pane* pane, COLORREF& colour) {
    WindowPane* top = pane->TopWindow();
    if (!top) return false;
    bool found = false;
    for (Pane* p = top->firstChild; p && p != pane; p = p->nextSibling) {
        if (!p->Shown() || !encloses(p->bounds, pane->bounds) || encloses(pane->bounds, p->bounds)) continue;
        COLORREF c;
        if (p->GetBackgroundColour(c)) {
            colour = c;
            found = true;
        }
    }
    if (!found) found = top->GetBackgroundColour(colour);
    if (!found) colour = GetSysColor(COLOR_BTNFACE);
    return true;
}

// Plug-in controls get their panes from here on (the entry points keep this
// file linked).
const bool pluginPanesInstalled = (installPluginPanes(), true);

}  // namespace
}  // namespace rt

extern "C" {

void GetControlBounds(ObjectInstance* control, int16_t* out) {
    if (!control || !out || !rt::isPanedControlObject(control)) return;
    rt::PaneBounds b = rt::controlBounds(control);
    std::memcpy(out, &b, sizeof b);
}

int32_t GetControlVisible(ObjectInstance* control) {
    return rt::isPanedControlObject(control) ? rt::fieldAt<uint8_t>(control, rt::layout::controlObject::Visible) != 0 : 0;
}

void SetControlVisible(ObjectInstance* control, int32_t visible) { ControlVisibleSetter(control, 0, visible); }

ObjectInstance* MORXGetControlGraphics(ObjectInstance* control) {
    if (!rt::paneOf(control)) return nullptr;
    return rt::newGraphicsObject(new rt::GraphicsState(new rt::PaneDrawPort(control), /*ownsDrawPort=*/true));
}

void MORXInvalidateControl(ObjectInstance* control) {
    if (rt::Pane* p = rt::paneOf(control)) p->Invalidate();
}

// The rectangle is in the control's own coordinates, as its Graphics draws.
void MORXInvalidateControlRect(ObjectInstance* control, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rt::Pane* p = rt::paneOf(control);
    if (!p || p->closing) return;
    RECT r{left, top, right, bottom};
    if (p->hwnd) {
        InvalidateRect(p->hwnd, &r, TRUE);
        return;
    }
    rt::WindowPane* w = p->TopWindow();
    if (!w || !w->hwnd) return;
    OffsetRect(&r, p->bounds.left, p->bounds.top);
    RECT clip = p->bounds.rect();
    if (IntersectRect(&r, &r, &clip)) InvalidateRect(w->hwnd, &r, TRUE);
}

HDC MORXGraphicsDC(ObjectInstance* graphics) {
    rt::GraphicsState* state = rt::graphicsStateOf(graphics);
    return state ? state->context() : nullptr;
}

void MORXSetSpecialBackground(ObjectInstance* control, uint32_t* colour) {
    if (!colour) return;
    *colour = 0xFFFFFF;
    COLORREF c;
    if (rt::Pane* p = rt::paneOf(control); p && rt::backgroundBehind(p, c)) *colour = c;
}

ObjectInstance* getControlWindow(ObjectInstance* control) {
    if (!rt::isPanedControlObject(control)) return nullptr;
    ObjectInstance* window = rt::controlWindowField(control);
    rt::lockObject(window);
    return window;
}

HWND GetControlHWND(ObjectInstance* control) {
    if (!rt::isPanedControlObject(control)) return nullptr;
    if (rt::Pane* p = rt::controlPaneField(control); p && p->hwnd) return p->hwnd;
    rt::WindowPane* w = rt::controlWindowPaneField(control);
    return w ? w->hwnd : nullptr;
}

}  // extern "C"
