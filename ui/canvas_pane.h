// Canvas: a "KX_Pane" whose content is the application's drawing. It draws
// its Backdrop picture and raises "Paint" with a Graphics on the canvas, and
// raises the canvas's mouse events with points relative to the canvas.
#pragma once

#include "ui/pane.h"

namespace rt {

class CanvasPane : public Pane {
public:
    CanvasPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* canvas);
    // A canvas without a "Paint" handler lets what lies beneath show through.
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    // Backdrop at the canvas's top-left, then "Paint"; nothing while hidden.
    void DrawContent(void* graphicsState) override;
    // Drawing the window into another Graphics: the canvas's content at its
    // place, then its children.
    void DrawInto(void* graphicsState) override;
    // Children first; a "MouseDown" handler answering true makes the canvas
    // the mouse capture pane, which gets "MouseDrag" and "MouseUp".
    bool MouseDown(int x, int y, int modifiers) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;

    ObjectInstance* canvas() const { return canvas_; }

private:
    ObjectInstance* canvas_;  // not counted: the window holds its controls longer than their panes
};

}  // namespace rt
