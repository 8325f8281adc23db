// The graphics state: what one Graphics object draws through.
//
// At most one state is current. Making a state current gives the previous one's
// device context back to its port (restoring the clip region it found and the
// stock font), takes this state's context from its port's BeginDrawing, and sets
// transparent background mode, the state's font and its clip. Coordinates are
// relative to the port's left and top minus the state's origin offset.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/draw_port.h"

struct ObjectInstance;

namespace rt {

class GraphicsState : public GraphicsStateFields {
public:
    explicit GraphicsState(DrawPort* drawPort, bool ownsDrawPort = false);
    // Disposal: deactivates, releases the font, deletes the clip regions,
    // gives the context back and destroys an owned port.
    ~GraphicsState();
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;

    static GraphicsState* current();

    // Makes the state current and answers its context; null without a port
    // or when the port has no context to give.
    HDC context();

    // ---- shapes (nothing without a port) ----
    void drawLine(int x1, int y1, int x2, int y2);
    void drawRect(int x, int y, int w, int h);
    void fillRect(int x, int y, int w, int h);
    void drawOval(int x, int y, int w, int h);
    void fillOval(int x, int y, int w, int h);
    void drawRoundRect(int x, int y, int w, int h, int ovalW, int ovalH);
    void fillRoundRect(int x, int y, int w, int h, int ovalW, int ovalH);
    // xy holds count numbers x1, y1, x2, y2, ...; a trailing odd number is ignored.
    void drawPolygon(const int32_t* xy, int count);
    void fillPolygon(const int32_t* xy, int count);
    uint32_t pixel(int x, int y);  // 24-bit colour
    void setPixel(int x, int y, uint32_t colour);

    // ---- text ----
    void drawString(std::string_view text, int x, int y, int wrapWidth);
    int stringWidth(std::string_view text);
    int textHeight();
    int textAscent();

    // ---- settings ----
    void setTextFont(std::string_view name);
    std::string_view textFontName() const { return strView(textFont); }
    void setTextSize(int size);
    void setStyleBit(uint8_t bit, bool on);
    bool styleBit(uint8_t bit) const { return (textStyle & bit) != 0; }
    void setForeColour(uint32_t rgb) { foreColour = colour16From24(rgb); }
    uint32_t foreColour24() const { return colour24From16(foreColour); }
    // Clip to the rectangle (state coordinates); w or h < 0 removes it.
    void setClipRect(int x, int y, int w, int h);
    // The state takes the region; null removes it.
    void setExtraClipRegion(HRGN region);

    // Converts a point from state coordinates to the port's logical coordinates.
    int toPortX(int x) const;
    int toPortY(int y) const;
    // Called when the port goes away first: the state draws nothing from then on.
    void detachPort();

    GraphicsState* nextLive = nullptr;  // every live state, for ports that vanish
    ObjectInstance* borrower = nullptr; // a Graphics drawing through this state without owning it

private:
    void deactivate();
    void applyClip();
    bool selectFont();
    const TEXTMETRICA* textMetrics();
    HPEN makePen(int width) const;

    HRGN savedClip_ = nullptr;    // the context's clip when the state became current
    bool selectedFont_ = false;   // a font of ours is selected in the context
};

// Detaches every state drawing on the port (the port is being destroyed).
void detachGraphicsStates(DrawPort* port);

}  // namespace rt
