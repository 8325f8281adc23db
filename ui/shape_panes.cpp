/*
 * Draws three shape controls in their own panes. Each pane is built through the shared make helper
 * and reads the control object's fields afresh on every Draw, so the panes keep no drawing state.
 * Rectangle fills the area inside the border, then paints BorderWidth nested one-pixel rings, with
 * the top and left edges in TopLeftColor and the bottom and right edges in BottomRightColor.
 * RoundRectangle and Oval go through fillAndOutline, which fills the shape with the null pen and
 * strokes a one-pixel outline only when the border width is not zero.
 */
#include "ui/shape_panes.h"

#include <cstdlib>

#include "ui/control_fields.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {

// Builds a pane of type T at the control's bounds under its parent pane. If the native window
// cannot be created, the pane is closed and null is returned, so callers get either a live pane or
// nothing.
template <typename T>
Pane* make(ObjectInstance* control, WindowPane* window, DWORD exStyle) {
    auto* pane = new T(parentPaneFor(control, window), controlBounds(control), control);
    if (!pane->CreateWindowFor(exStyle)) {
        pane->Close();
        return nullptr;
    }
    return pane;
}

// Returns early on empty or inverted rectangles, which the border loop and the inner fill produce
// once the width reaches half the size. The brush is created and deleted on every call.
void fill(HDC dc, const RECT& r, uint32_t rgb) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(gdiColour(rgb));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A shape filled with the null pen, then outlined with a 1-pixel pen and the
// null brush (outlines of ovals and round rectangles do not grow with the
// border width).
template <typename Shape>
void fillAndOutline(HDC dc, const RECT& r, uint32_t fillRgb, int borderWidth, uint32_t borderRgb, Shape shape) {
    // The previous brush and pen are kept so that both are selected back before the created brush
    // and pen are deleted, because a GDI object must not be deleted while it is selected into a
    // DC.
    HBRUSH brush = CreateSolidBrush(gdiColour(fillRgb));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The null pen leaves the right and bottom edge unpainted; GDI wants one more.
    shape(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    // With a zero border only the fill is drawn, and the original pen goes back at once. The
    // outline runs on the exact bounds, one pixel short of the fill's right and bottom.
    if (borderWidth != 0) {
        HPEN pen = CreatePen(PS_SOLID, 1, gdiColour(borderRgb));
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        shape(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        SelectObject(dc, oldPen);
    }
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

}  // namespace

Pane* RectanglePane::Create(ObjectInstance* c, WindowPane* w) { return make<RectanglePane>(c, w, 0); }
Pane* RoundRectanglePane::Create(ObjectInstance* c, WindowPane* w) {
    return make<RoundRectanglePane>(c, w, WS_EX_TRANSPARENT);
}
Pane* OvalPane::Create(ObjectInstance* c, WindowPane* w) { return make<OvalPane>(c, w, WS_EX_TRANSPARENT); }

// BorderWidth is taken as an absolute value, so -2 and 2 draw the same frame.
void RectanglePane::Draw(HDC dc) {
    namespace L = layout::rectangle;
    int w = std::abs(intField(control_, L::BorderWidth));
    RECT r = bounds.rect();
    RECT inside{r.left + w, r.top + w, r.right - w, r.bottom - w};
    fill(dc, inside, uint32_t(intField(control_, L::FillColor)));
    uint32_t topLeft = uint32_t(intField(control_, L::TopLeftColor));
    uint32_t bottomRight = uint32_t(intField(control_, L::BottomRightColor));
    // Example: bounds 0,0,20,10 and width 2 give an interior of 2,2,18,8. Ring 0 paints row y=0
    // across x 0..19 and column x=0 down y 0..9 in the top-left colour, then row y=9 from x=1 and
    // column x=19 from y=1 in the bottom-right colour. The top-right and bottom-left corner pixels
    // therefore take the top-left colour.
    for (int i = 0; i < w; ++i) {
        fill(dc, RECT{r.left + i, r.top + i, r.right - i, r.top + i + 1}, topLeft);          // top
        fill(dc, RECT{r.left + i, r.top + i, r.left + i + 1, r.bottom - i}, topLeft);        // left
        fill(dc, RECT{r.left + i + 1, r.bottom - i - 1, r.right - i, r.bottom - i}, bottomRight);  // bottom
        fill(dc, RECT{r.right - i - 1, r.top + i + 1, r.right - i, r.bottom - i}, bottomRight);    // right
    }
}

void RoundRectanglePane::Draw(HDC dc) {
    namespace L = layout::roundRectangle;
    // The oval width and height are read as 16-bit fields and given to RoundRect as the corner
    // ellipse size for both the fill and the outline.
    int ovalW = objectField<int16_t>(control_, L::OvalWidth);
    int ovalH = objectField<int16_t>(control_, L::OvalHeight);
    fillAndOutline(dc, bounds.rect(), uint32_t(intField(control_, L::FillColor)),
                   std::abs(intField(control_, L::BorderWidth)), uint32_t(intField(control_, L::BorderColor)),
                   [&](HDC d, int l, int t, int r, int b) { RoundRect(d, l, t, r, b, ovalW, ovalH); });
}

void OvalPane::Draw(HDC dc) {
    namespace L = layout::oval;
    fillAndOutline(dc, bounds.rect(), uint32_t(intField(control_, L::FillColor)),
                   std::abs(intField(control_, L::BorderWidth)), uint32_t(intField(control_, L::BorderColor)),
                   [](HDC d, int l, int t, int r, int b) { Ellipse(d, l, t, r, b); });
}

}  // namespace rt
