#include "ui/line_pane.h"

#include <algorithm>

#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = layout::line;

PaneBounds lineBounds(ObjectInstance* line) {
    int x1 = intField(line, L::X1), y1 = intField(line, L::Y1);
    int x2 = intField(line, L::X2), y2 = intField(line, L::Y2);
    return PaneBounds{int16_t(std::min(y1, y2)), int16_t(std::min(x1, x2)), int16_t(std::max(y1, y2) + 1),
                      int16_t(std::max(x1, x2) + 1)};
}

Pane* LinePane::Create(ObjectInstance* control, WindowPane* window) {
    setControlBounds(control, lineBounds(control));
    auto* pane = new LinePane(parentPaneFor(control, window), lineBounds(control), control);
    if (!pane->CreateWindowFor(WS_EX_TRANSPARENT)) {
        pane->Close();
        return nullptr;
    }
    return pane;
}

bool LinePane::SetBounds(const PaneBounds& b, bool redraw) {
    int dx = b.left - bounds.left, dy = b.top - bounds.top;
    if (dx != 0 || dy != 0) {
        intField(control_, L::X1) += dx;
        intField(control_, L::X2) += dx;
        intField(control_, L::Y1) += dy;
        intField(control_, L::Y2) += dy;
    }
    // The size always comes from the end points.
    PaneBounds now = lineBounds(control_);
    setControlBounds(control_, now);
    return DrawnPane::SetBounds(now, redraw);
}

void LinePane::FollowEndPoints() {
    PaneBounds now = lineBounds(control_);
    setControlBounds(control_, now);
    Invalidate();
    DrawnPane::SetBounds(now, true);
    Invalidate();
}

void LinePane::Draw(HDC dc) {
    int w = intField(control_, L::BorderWidth);
    if (w <= 0) return;  // a pen of no size draws nothing
    uint32_t colour = uint32_t(intField(control_, L::LineColor));
    // Without a colour of its own the line takes the fore colour, black.
    LOGBRUSH brush{BS_SOLID, colour ? gdiColour(colour) : RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, w, &brush, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    // The pen is a w by w square hung below and right of the pen position,
    // which is the end point less w/2; a GDI pen is centred on its path, so
    // the path runs w/2 further on: through the end points themselves.
    MoveToEx(dc, intField(control_, L::X1), intField(control_, L::Y1), nullptr);
    LineTo(dc, intField(control_, L::X2), intField(control_, L::Y2));
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace rt

extern "C" void linePosSetter(ObjectInstance* line, int32_t offset, int32_t value) {
    using namespace rt;
    if (!line || offset < L::X1 || offset > L::Y2) return;
    if (intField(line, offset) == value) return;
    intField(line, offset) = value;
    if (!isControlObject(line)) return;
    if (auto* pane = controlPaneAs<LinePane>(line)) {
        pane->FollowEndPoints();
    } else {
        setControlBounds(line, lineBounds(line));
    }
}
