// The shapes drawn by their own panes: Rectangle (a fill and bevelled
// frames), RoundRectangle and Oval (a fill and a 1-pixel outline).
#pragma once

#include "ui/drawn_pane.h"

namespace rt {

class RectanglePane : public DrawnPane {
public:
    using DrawnPane::DrawnPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

protected:
    void Draw(HDC dc) override;
};

class RoundRectanglePane : public DrawnPane {
public:
    using DrawnPane::DrawnPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

protected:
    void Draw(HDC dc) override;
};

class OvalPane : public DrawnPane {
public:
    using DrawnPane::DrawnPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

protected:
    void Draw(HDC dc) override;
};

}  // namespace rt
