/*
 * Gives drawn panes their native "KX_Pane" window and the two ways their Draw runs. One is on the
 * pane's own paint context. The other is into another Graphics state's context, shifted to where
 * the pane's origin lies in that state's port. Both wrap Draw in SaveDC/RestoreDC, so context
 * changes Draw makes do not outlast it.
 */
#include "ui/drawn_pane.h"

#include "ui/graphics_state.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {

DrawnPane::DrawnPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control)
    : Pane(parent, bounds), control_(control) {}

bool DrawnPane::CreateWindowFor(DWORD exStyle) { return CreateNativeChild("KX_Pane", "", 0, exStyle) != nullptr; }

void DrawnPane::DrawContent(void*) {
    if (!Shown() || closing || !dc) return;
    int saved = SaveDC(dc);
    Draw(dc);
    RestoreDC(dc, saved);
}

void DrawnPane::DrawInto(void* graphicsState) {
    auto* state = static_cast<GraphicsState*>(graphicsState);
    if (!state || !Shown() || closing) return;
    HDC target = state->context();
    if (!target) return;
    int saved = SaveDC(target);
    // Draw paints in window coordinates; the state places window point 0,0
    // at its own (port) coordinates of that point.
    OffsetWindowOrgEx(target, -state->toPortX(0), -state->toPortY(0), nullptr);
    Draw(target);
    RestoreDC(target, saved);
}

// Falls back to the window when the control has no Canvas, or its Canvas has no pane yet.
Pane* parentPaneFor(ObjectInstance* control, WindowPane* window) {
    ObjectInstance* canvas = fieldAt<ObjectInstance*>(control, layout::controlObject::Canvas);
    if (canvas) {
        if (Pane* canvasPane = controlPaneField(canvas)) return canvasPane;
    }
    return window;
}

}  // namespace rt
