// Line: a control (not a RectControl) drawn from (X1, Y1) to (X2, Y2) in a
// transparent "KX_Pane". Its bounds follow the end points; moving the pane
// moves both end points.
#pragma once

#include "ui/drawn_pane.h"

namespace rt {

// The rectangle from the smaller to one past the larger end point.
PaneBounds lineBounds(ObjectInstance* line);

class LinePane : public DrawnPane {
public:
    using DrawnPane::DrawnPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);
    // Moving the pane moves the end points by the same amount.
    bool SetBounds(const PaneBounds& bounds, bool redraw) override;
    // The end points changed: the pane takes their bounds.
    void FollowEndPoints();

protected:
    void Draw(HDC dc) override;
};

}  // namespace rt

extern "C" {
// X1, Y1, X2, Y2 (the parameter is the field's offset): the pane follows.
void linePosSetter(ObjectInstance* line, int32_t offset, int32_t value);
}
