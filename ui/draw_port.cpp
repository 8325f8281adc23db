/*
 * Holds the process-wide current drawing port and the nesting of the picture surface port. The
 * first BeginDrawing makes a memory context compatible with the screen and selects the bitmap into
 * it. Later calls only count depth and return the same context. The matching last EndDrawing puts
 * the old bitmap back and deletes the context.
 */
#include "ui/draw_port.h"

#include "ui/graphics_state.h"

namespace rt {

namespace {
DrawPort* currentPort = nullptr;
}

DrawPort* currentDrawingPort() { return currentPort; }
void setCurrentDrawingPort(DrawPort* port) { currentPort = port; }

DrawPort::~DrawPort() {
    detachGraphicsStates(this);
    // Clearing it stops currentDrawingPort from handing out a destroyed port.
    if (currentPort == this) currentPort = nullptr;
    strUnlock(textFont);
}

PictureSurfacePort::PictureSurfacePort(HBITMAP bitmap, int w, int h) : bitmap_(bitmap) {
    // PortRect is top, left, bottom, right, so h goes in bottom and w in right; w 100, h 50 gives
    // width 100, height 50.
    setBounds(PortRect{0, 0, int16_t(h), int16_t(w)});
}

PictureSurfacePort::~PictureSurfacePort() {
    // A state still holding the context would draw into freed memory; close it.
    detachGraphicsStates(this);
    while (drawDepth_ > 0) EndDrawing();
}

HDC PictureSurfacePort::BeginDrawing() {
    if (drawDepth_++ > 0) return memoryDC_;
    HDC screen = GetDC(nullptr);
    memoryDC_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (memoryDC_ && bitmap_) previousBitmap_ = SelectObject(memoryDC_, bitmap_);
    // Text is placed by its baseline, as on panes.
    if (memoryDC_) SetTextAlign(memoryDC_, TA_BASELINE);
    return memoryDC_;
}

void PictureSurfacePort::EndDrawing() {
    if (drawDepth_ == 0) return;
    if (--drawDepth_ > 0) return;
    if (memoryDC_) {
        if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
        DeleteDC(memoryDC_);
    }
    memoryDC_ = nullptr;
    previousBitmap_ = nullptr;
}

}  // namespace rt
