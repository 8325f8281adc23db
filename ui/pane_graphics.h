// Graphics on panes: the drawing ports of windows and controls, the hooks the
// window layer paints through, and the Graphics that windows and canvases lend.
//
// While a pane paints, the state made for the paint draws on the painting
// context (PanePaintPort, owned by the state). Outside painting, the cached
// Graphics of a window or canvas draws through a PaneDrawPort, which finds the
// pane through the application object each time, so a closed window's
// Graphics simply draws nothing.
#pragma once

#include "object/object.h"
#include "ui/draw_port.h"
#include "ui/graphics_state.h"

namespace rt {

class Pane;

// Where windows and canvases keep the Graphics they lend (one reference).
namespace layout::windowObject {
constexpr int32_t CachedGraphics = 72;
}
namespace layout::canvasObject {
constexpr int32_t CachedGraphics = 92;
}

// The port of one paint: the pane's painting context as it was prepared.
class PanePaintPort : public DrawPort {
public:
    PanePaintPort(Pane* pane, HDC paintContext);
    ~PanePaintPort() override;
    HDC BeginDrawing() override { return dc_; }
    void EndDrawing() override {}

private:
    HDC dc_;
};

// The port of a window's or control's pane outside painting.
class PaneDrawPort : public DrawPort {
public:
    explicit PaneDrawPort(ObjectInstance* owner);  // not counted: the owner holds the port
    ~PaneDrawPort() override;
    HDC BeginDrawing() override;
    void EndDrawing() override;
    Pane* pane() const;

private:
    ObjectInstance* object_;
    int depth_ = 0;
    HDC dc_ = nullptr;
    HWND window_ = nullptr;      // the context came from GetDC on it; null while borrowing a paint context
    HPALETTE oldPalette_ = nullptr;
};

// A new Graphics (one reference) drawing through the state, which stays the
// caller's: disposing of the state leaves the Graphics drawing nothing.
ObjectInstance* newBorrowedGraphics(GraphicsState* state);

// Lets a drawn pane (or canvas) draw its content into another pane's state:
// the state's origin moves to the pane's top-left for the call.
void drawPaneContentInto(Pane* pane, GraphicsState* state);

// Releases the Graphics a window or canvas object lent (destructors call it).
void releaseLentGraphics(ObjectInstance* object);

// Installs the paint hooks of the window layer and the project item builders
// of pictures and cursors (done once at start-up; safe to repeat).
void installGraphicsHooks();

}  // namespace rt
