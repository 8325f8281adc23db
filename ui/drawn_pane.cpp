#include "ui/drawn_pane.h"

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

Pane* parentPaneFor(ObjectInstance* control, WindowPane* window) {
    ObjectInstance* canvas = fieldAt<ObjectInstance*>(control, layout::controlObject::Canvas);
    if (canvas) {
        if (Pane* canvasPane = controlPaneField(canvas)) return canvasPane;
    }
    return window;
}

}  // namespace rt
