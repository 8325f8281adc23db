/*
 * Connects panes to the Graphics drawing layer. At load time a static initializer installs the
 * window layer's paint hooks and registers builders for picture and cursor project items. During a
 * paint, each hook call gets a GraphicsState that owns a PanePaintPort on the paint context,
 * wrapped in a borrowed Graphics. Outside painting, windows and canvases lend one cached Graphics.
 * Its PaneDrawPort looks the pane up on each outermost BeginDrawing and takes a context from GetDC
 * when the pane is not painting. It releases that context when EndDrawing balances the calls.
 * drawPaneContentInto and formDrawInto shift a state's origin for one drawing call and then
 * restore it.
 */
#include "ui/pane_graphics.h"

#include "runtime/project_items.h"
#include "ui/graphics_object.h"
#include "ui/mouse_cursor.h"
#include "ui/picture_object.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {

PortRect portRectOf(const PaneBounds& b) { return PortRect{b.top, b.left, b.bottom, b.right}; }

ObjectInstance** lentGraphicsSlot(ObjectInstance* object) {
    if (isWindowObject(object)) return &fieldAt<ObjectInstance*>(object, layout::windowObject::CachedGraphics);
    if (isCanvasObject(object)) return &fieldAt<ObjectInstance*>(object, layout::canvasObject::CachedGraphics);
    return nullptr;
}

// ---- the window layer's paint hooks ----
void* newPaintState(Pane* pane, HDC dc) {
    return new GraphicsState(new PanePaintPort(pane, dc), /*ownsDrawPort=*/true);
}
ObjectInstance* newPaintGraphics(Pane*, void* state) {
    return newBorrowedGraphics(static_cast<GraphicsState*>(state));
}
void disposePaintState(void* state) { delete static_cast<GraphicsState*>(state); }
void drawBackdrop(void* state, ObjectInstance* picture, int x, int y) {
    drawPicture(static_cast<GraphicsState*>(state), picture, x, y, kNaturalSize, kNaturalSize, 0, 0, kNaturalSize,
                kNaturalSize);
}

// ---- project items ----
ObjectInstance* pictureItem(const ProjectItem& item) {
    return newPictureFromCompiledData(item.value, item.bytes, item.length);
}
ObjectInstance* cursorItem(const ProjectItem& item) { return newMouseCursorFromResource(int(item.value)); }

// Runs installGraphicsHooks during static initialization; the comma expression only gives the
// constant a value.
const bool hooksInstalled = (installGraphicsHooks(), true);

}  // namespace

void installGraphicsHooks() {
    PaintHooks& hooks = paintHooks();
    hooks.newGraphics = &newPaintGraphics;
    hooks.newGraphicsState = &newPaintState;
    hooks.disposeGraphicsState = &disposePaintState;
    hooks.drawPicture = &drawBackdrop;
    hooks.cursorHandle = [](ObjectInstance* cursor) { return cursorHandleOf(cursor); };
    setProjectItemBuilder(kItemPicture, &pictureItem);
    setProjectItemBuilder(kItemCursor, &cursorItem);
}

// ---- ports ----

PanePaintPort::PanePaintPort(Pane* pane, HDC paintContext) : dc_(paintContext) {
    if (pane) setBounds(portRectOf(pane->bounds));
}
PanePaintPort::~PanePaintPort() { detachGraphicsStates(this); }

PaneDrawPort::PaneDrawPort(ObjectInstance* owner) : object_(owner) {
    if (Pane* p = pane()) setBounds(portRectOf(p->bounds));
}
// Ends any drawing still open, so a context taken with GetDC is released before the port goes
// away.
PaneDrawPort::~PaneDrawPort() {
    detachGraphicsStates(this);
    while (depth_ > 0) EndDrawing();
}

Pane* PaneDrawPort::pane() const {
    if (!object_) return nullptr;
    if (isWindowObject(object_)) return windowPaneField(object_);
    if (isControlObject(object_)) return controlPaneField(object_);
    return nullptr;
}

HDC PaneDrawPort::BeginDrawing() {
    // Nested calls reuse the context already taken and only count depth, so only the outermost
    // EndDrawing releases it.
    if (depth_ > 0) {
        ++depth_;
        return dc_;
    }
    Pane* p = pane();
    if (!p || p->closing) return nullptr;
    setBounds(portRectOf(p->bounds));  // the pane may have moved since the last drawing
    if (p->dc) {
        // The pane is painting: draw on its painting context.
        dc_ = p->dc;
        window_ = nullptr;
    } else {
        WindowPane* top = p->TopWindow();
        // A pane with a window of its own draws through that window; otherwise the context comes
        // from its top window.
        window_ = p->hwnd ? p->hwnd : (top ? top->hwnd : nullptr);
        dc_ = window_ ? GetDC(window_) : nullptr;
        if (!dc_) return nullptr;
        // The shared palette is selected and realized on each fresh context; EndDrawing puts the
        // previous palette back before ReleaseDC.
        oldPalette_ = SelectPalette(dc_, sharedPalette(), TRUE);
        RealizePalette(dc_);
        // A pane with a window of its own draws in window coordinates.
        if (p->hwnd && p != top) SetViewportOrgEx(dc_, -p->bounds.left, -p->bounds.top, nullptr);
        SetTextAlign(dc_, TA_BASELINE);
    }
    depth_ = 1;
    return dc_;
}

void PaneDrawPort::EndDrawing() {
    // An unbalanced call at depth 0 does nothing, and a nested one only decrements.
    if (depth_ == 0 || --depth_ > 0) return;
    // Only a context from GetDC is released here; a borrowed paint context stays with the pane's
    // paint.
    if (window_ && dc_) {
        if (oldPalette_) SelectPalette(dc_, oldPalette_, TRUE);
        ReleaseDC(window_, dc_);
    }
    dc_ = nullptr;
    window_ = nullptr;
    oldPalette_ = nullptr;
}

// ---- Graphics lent by panes ----

ObjectInstance* newBorrowedGraphics(GraphicsState* state) {
    ObjectInstance* g = newGraphicsObject(state);
    if (g) markGraphicsBorrowed(g);
    return g;
}

void drawPaneContentInto(Pane* pane, GraphicsState* state) {
    if (!pane || !state) return;
    // With originX 0 and the pane's left at 30, the content draws with originX -30, and the state
    // is back at 0 afterwards.
    state->originX -= pane->bounds.left;
    state->originY -= pane->bounds.top;
    pane->DrawContent(state);
    state->originX += pane->bounds.left;
    state->originY += pane->bounds.top;
}

void releaseLentGraphics(ObjectInstance* object) {
    // Clears the cached slot through objectAssign, so the next lentGraphics call builds a new
    // Graphics.
    if (ObjectInstance** slot = lentGraphicsSlot(object)) objectAssign(slot, nullptr);
}

}  // namespace rt

// ---- entry points ----
extern "C" {

// The Graphics of a window or canvas: cached, drawing on its pane outside painting.
static ObjectInstance* lentGraphics(ObjectInstance* object) {
    ObjectInstance** slot = rt::lentGraphicsSlot(object);
    if (!slot) return nullptr;
    // A fresh port is built on every call to check that the object still has a pane; when a
    // Graphics is already cached, this port is discarded on return.
    auto port = std::make_unique<rt::PaneDrawPort>(object);
    if (!port->pane()) return nullptr;
    if (!*slot) *slot = rt::newGraphicsObject(new rt::GraphicsState(port.release(), /*ownsDrawPort=*/true));
    // The slot keeps its own reference, and the lock taken here is for the caller.
    rt::lockObject(*slot);
    return *slot;
}

ObjectInstance* windowGraphicsGetter(ObjectInstance* window, int32_t) { return lentGraphics(window); }
ObjectInstance* canvasGraphicsGetter(ObjectInstance* canvas, int32_t) { return lentGraphics(canvas); }

void canvasBackdropSetter(ObjectInstance* canvas, int32_t, ObjectInstance* picture) {
    if (!rt::isCanvasObject(canvas)) return;
    rt::objectAssign(&rt::fieldAt<ObjectInstance*>(canvas, rt::layout::canvas::Backdrop), picture);
    if (rt::Pane* pane = rt::controlPaneField(canvas)) pane->Invalidate();
}

void formDrawInto(ObjectInstance* window, ObjectInstance* graphics, int32_t x, int32_t y) {
    rt::GraphicsState* state = rt::graphicsStateOf(graphics);
    rt::WindowPane* pane = rt::isWindowObject(window) ? rt::windowPaneField(window) : nullptr;
    if (!state || !pane) return;
    // Shifts the state by the requested position for DrawInto, then restores it so the caller's
    // origin is unchanged.
    state->originX -= x;
    state->originY -= y;
    pane->DrawInto(state);
    state->originX += x;
    state->originY += y;
}

}  // extern "C"
