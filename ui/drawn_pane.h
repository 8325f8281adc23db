// Drawn panes: controls that paint themselves in a "KX_Pane" child window
// (StaticText, Line, Rectangle, Oval, RoundRectangle). Painting happens in
// window coordinates on the pane's paint context; nothing is drawn while the
// pane is hidden. Colours are 24-bit RGB values of the control object.
#pragma once

#include <windows.h>

#include "ui/pane.h"

namespace rt {

class WindowPane;

class DrawnPane : public Pane {
public:
    DrawnPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);
    // Makes the "KX_Pane" window.
    bool CreateWindowFor(DWORD exStyle);
    void DrawContent(void* graphicsState) override;
    // Drawing the window into another Graphics: the shape at its place there.
    void DrawInto(void* graphicsState) override;
    ObjectInstance* control() const { return control_; }

protected:
    // Paints the shape on dc in window coordinates.
    virtual void Draw(HDC dc) = 0;
    ObjectInstance* control_;
};

// The parent a control's pane is made in: the pane of its containing Canvas,
// else the window.
Pane* parentPaneFor(ObjectInstance* control, WindowPane* window);

// 0xRRGGBB to a GDI colour.
inline COLORREF gdiColour(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace rt
