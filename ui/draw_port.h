// Drawing ports and graphics states.
//
// A DrawPort is anything a Graphics object can draw on: a pane (windows and
// controls derive from it), a picture's drawing surface, a printer port. Its
// first fifteen virtual operations are fixed in this order; panes append theirs
// after them. BeginDrawing/EndDrawing nest: only the outermost pair takes and
// gives back the device context.
//
// A GraphicsState is what one Graphics object draws through: the pen, colour,
// font and clip settings, and the device context borrowed from its port while
// the state is the current one (see ui/graphics_state.h for its operations).
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/string_value.h"

namespace rt {

class PaneOwner;      // the adaptor from a pane to its application object
class GraphicsState;  // defined in ui/graphics_state.h

// Four signed 16-bit values in this order, as panes and descriptions store them.
struct PortRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// Ports that derive from DrawPort call detachGraphicsStates(this) first thing
// in their destructor, while their EndDrawing still works.
class DrawPort {
public:
    DrawPort() = default;
    DrawPort(const DrawPort&) = delete;
    DrawPort& operator=(const DrawPort&) = delete;

    // ---- the port's virtual operations, in slot order ----
    virtual void DrawEnter() {}
    virtual void DrawSetup() {}
    virtual void DrawLeave() {}
    virtual void DrawContent(GraphicsState* state) { (void)state; }
    virtual ~DrawPort();
    virtual bool PortQuery() { return false; }
    virtual bool MouseDown(int x, int y, int modifiers) { (void)x; (void)y; (void)modifiers; return false; }
    virtual bool RouteMouseDown(int x, int y, int modifiers) { (void)x; (void)y; (void)modifiers; return false; }
    virtual void MouseDrag(int x, int y) { (void)x; (void)y; }
    virtual void MouseMove(int x, int y) { (void)x; (void)y; }
    virtual void MouseUp(int x, int y) { (void)x; (void)y; }
    virtual void Erase() {}
    virtual bool GetBackgroundColour(uint32_t* colour) { (void)colour; return false; }
    // Device context for drawing, or null when the port has none.
    virtual HDC BeginDrawing() { return nullptr; }
    virtual void EndDrawing() {}

    // Sets bounds, width and height together.
    void setBounds(const PortRect& r) {
        bounds = r;
        width = r.right - r.left;
        height = r.bottom - r.top;
    }

    // ---- fields ----
    PaneOwner* owner = nullptr;
    PortRect bounds;           // left and top are the drawing origin
    int32_t width = 0;         // right - left
    int32_t height = 0;        // bottom - top
    StringValue* textFont = nullptr;  // one reference; nil = empty
    int32_t textSize = 12;
    int32_t textStyle = 0;
};

// The port of a picture's DIB section: BeginDrawing gives a memory context
// with the bitmap selected, kept while drawing nests.
class PictureSurfacePort : public DrawPort {
public:
    explicit PictureSurfacePort(HBITMAP bitmap, int w, int h);
    ~PictureSurfacePort() override;
    HDC BeginDrawing() override;
    void EndDrawing() override;
    HBITMAP bitmap() const { return bitmap_; }
    // The memory context while drawing is going on, else null (a bitmap
    // selected there cannot be selected into a second context).
    HDC activeContext() const { return drawDepth_ > 0 ? memoryDC_ : nullptr; }

private:
    HBITMAP bitmap_;
    HDC memoryDC_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    int drawDepth_ = 0;
};

// Fore colour as three 16-bit channels.
struct Colour16 {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

// 0xRRGGBB <-> 16-bit channels (c * 257 up, c / 257 down).
inline Colour16 colour16From24(uint32_t rgb) {
    return Colour16{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                    uint16_t((rgb & 0xFF) * 257)};
}
inline uint32_t colour24From16(const Colour16& c) {
    return (uint32_t(c.red / 257) << 16) | (uint32_t(c.green / 257) << 8) | uint32_t(c.blue / 257);
}
inline COLORREF colorRefFrom16(const Colour16& c) {
    return RGB(c.red / 257, c.green / 257, c.blue / 257);
}

// Text style bits of the graphics state.
enum : uint8_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4 };

// The fields of a graphics state; GraphicsState (ui/graphics_state.h) adds the
// operations. Kept as a plain struct so other ports (printing) can read it.
struct GraphicsStateFields {
    DrawPort* port = nullptr;
    bool ownsPort = false;
    HDC dc = nullptr;                 // from port->BeginDrawing on first use
    HFONT font = nullptr;             // from the font cache
    bool fontValid = false;
    bool metricsValid = false;
    StringValue* textFont = nullptr;  // one reference; "System" initially
    int32_t textSize = 12;
    uint8_t textStyle = 0;
    int32_t penWidth = 1;
    int32_t penHeight = 1;
    int32_t penX = 0;
    int32_t penY = 0;
    Colour16 foreColour;              // black
    int32_t originX = 0;              // subtracted from every coordinate
    int32_t originY = 0;
    HRGN clipRectRegion = nullptr;
    HRGN extraClipRegion = nullptr;
    TEXTMETRICA metrics{};
};

// The port that drawing currently goes to (a pane or surface), or null.
// Shared with the pane code, which clears it when a pane closes.
DrawPort* currentDrawingPort();
void setCurrentDrawingPort(DrawPort* port);

}  // namespace rt
