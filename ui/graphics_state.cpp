/*
 * Draws with GDI for one GraphicsState over a DrawPort. Only one state holds a device context at a
 * time: context() deactivates the current one, begins drawing on its own port, saves the port's
 * clip, and reselects its font and clip. Every drawing call goes through context() first. Font and
 * metrics are rebuilt lazily through the fontValid and metricsValid flags. All live states are
 * chained so that detachGraphicsStates can cut them loose from a port that is going away.
 */
#include "ui/graphics_state.h"

#include <string>
#include <vector>

#include "ui/font_cache.h"
#include "ui/graphics_object.h"

namespace rt {
namespace {

// The state whose port is begun and whose dc is held; at most one at a time.
GraphicsState* currentState = nullptr;
// Chained through nextLive: the constructor pushes each state and the destructor unlinks it.
GraphicsState* liveStates = nullptr;

// Selects a GDI object for the lifetime of the guard.
class Selected {
public:
    // The previous object is put back on scope exit so the pen or brush can be deleted after the
    // block; DeleteObject fails on an object that is still selected.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, previous_); }
private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Width and height become right and bottom: rectOf(10, 20, 5, 5) gives {10, 20, 15, 25}.
RECT rectOf(int left, int top, int w, int h) { return RECT{left, top, left + w, top + h}; }

}  // namespace

GraphicsState::GraphicsState(DrawPort* drawPort, bool ownsDrawPort) {
    port = drawPort;
    ownsPort = ownsDrawPort;
    // The default font name, held by the state and unlocked in the destructor.
    textFont = strFromC("System");
    nextLive = liveStates;
    liveStates = this;
}

GraphicsState::~GraphicsState() {
    if (borrower) takeGraphicsState(borrower);  // the Graphics outlives the paint: it draws nothing now
    // The current state gives back the saved clip and ends drawing on its port before its font is
    // released.
    if (currentState == this) {
        deactivate();
        currentState = nullptr;
    } else if (dc && port) {
        port->EndDrawing();
    }
    dc = nullptr;
    releaseFont(font);
    font = nullptr;
    if (clipRectRegion) DeleteObject(clipRectRegion);
    if (extraClipRegion) DeleteObject(extraClipRegion);
    strUnlock(textFont);
    for (GraphicsState** link = &liveStates; *link; link = &(*link)->nextLive)
        if (*link == this) { *link = nextLive; break; }
    // Only a port handed over with ownsDrawPort is deleted; otherwise the port stays with whoever
    // made it.
    if (ownsPort) delete port;
}

GraphicsState* GraphicsState::current() { return currentState; }

void GraphicsState::deactivate() {
    if (dc) {
        SelectClipRgn(dc, savedClip_);  // null restores "no clip"
        // The stock font is selected first so the cached font can be released and deleted without
        // still sitting in the dc.
        if (selectedFont_) SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (port) port->EndDrawing();
    }
    // savedClip_ is the state's own copy, so it is freed even when there is no dc.
    if (savedClip_) DeleteObject(savedClip_);
    savedClip_ = nullptr;
    selectedFont_ = false;
    dc = nullptr;
}

HDC GraphicsState::context() {
    if (!port) return nullptr;
    // Already current with a dc: it is reused without beginning drawing again.
    if (currentState == this && dc) return dc;
    // The other state's clip and font are taken off and its drawing is ended before this port
    // begins.
    if (currentState && currentState != this) currentState->deactivate();
    currentState = this;
    setCurrentDrawingPort(port);
    dc = port->BeginDrawing();
    // On failure this state stays current with a null dc, so the next call tries BeginDrawing
    // again.
    if (!dc) return nullptr;
    savedClip_ = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 only when the dc has a clip region; otherwise there is nothing to
    // restore, and a null savedClip_ means no clip.
    if (GetClipRgn(dc, savedClip_) != 1) {
        DeleteObject(savedClip_);
        savedClip_ = nullptr;
    }
    // Text is drawn without filling its character cells.
    SetBkMode(dc, TRANSPARENT);
    // fontValid stays true across deactivation, so selectFont would not reselect the font; it is
    // put back here.
    if (font) {
        SelectObject(dc, font);
        selectedFont_ = true;
    }
    applyClip();
    return dc;
}

void GraphicsState::applyClip() {
    if (!dc) return;
    // With no clip of its own, the state restores the port's saved clip.
    if (!clipRectRegion && !extraClipRegion) {
        SelectClipRgn(dc, savedClip_);
        return;
    }
    // Start from copies so the state's own regions stay intact. The state keeps
    // its regions in logical coordinates; clip regions are in device units.
    POINT viewport{};
    GetViewportOrgEx(dc, &viewport);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    bool started = false;
    // With only one region, clip becomes a shifted copy of it; with both, the first is copied and
    // the second is ANDed in. The result is then intersected with the port's saved clip, so
    // drawing never goes outside that clip.
    for (HRGN source : {clipRectRegion, extraClipRegion}) {
        if (!source) continue;
        CombineRgn(part, source, nullptr, RGN_COPY);
        OffsetRgn(part, viewport.x, viewport.y);
        CombineRgn(clip, started ? clip : part, part, started ? RGN_AND : RGN_COPY);
        started = true;
    }
    if (savedClip_) CombineRgn(clip, clip, savedClip_, RGN_AND);
    DeleteObject(part);
    SelectClipRgn(dc, clip);
    // SelectClipRgn selects a copy of the region, so the temporary region is deleted at once.
    DeleteObject(clip);
}

// Application coordinates are relative to the port's bounds and shifted by the origin: with
// bounds.left 100 and originX 10, x 5 maps to 95.
int GraphicsState::toPortX(int x) const { return x + (port ? port->bounds.left : 0) - originX; }
int GraphicsState::toPortY(int y) const { return y + (port ? port->bounds.top : 0) - originY; }

// A new solid pen in the fore colour on each call; callers delete it after the Selected guard has
// put the old pen back.
HPEN GraphicsState::makePen(int width) const { return CreatePen(PS_SOLID, width, colorRefFrom16(foreColour)); }

void GraphicsState::detachPort() {
    if (currentState == this) {
        // The port is going away: its context is its own business now.
        if (savedClip_) DeleteObject(savedClip_);
        savedClip_ = nullptr;
        currentState = nullptr;
    }
    if (currentDrawingPort() == port) setCurrentDrawingPort(nullptr);
    selectedFont_ = false;
    dc = nullptr;
    // With no port, every later context() answers null, so the state's drawing calls do nothing.
    port = nullptr;
}

// States stay alive with no port; only their link to it is cut.
void detachGraphicsStates(DrawPort* port) {
    for (GraphicsState* s = liveStates; s; s = s->nextLive)
        if (s->port == port) s->detachPort();
}

// ---- shapes ----

void GraphicsState::drawLine(int x1, int y1, int x2, int y2) {
    HDC hdc = context();
    if (!hdc) return;
    HPEN pen = makePen(penWidth);
    {
        Selected p(hdc, pen);
        MoveToEx(hdc, toPortX(x1), toPortY(y1), nullptr);
        LineTo(hdc, toPortX(x2), toPortY(y2));
    }
    DeleteObject(pen);
    // The pen position is kept in application coordinates, which lets drawPolygon chain its lines.
    penX = x2;
    penY = y2;
}

void GraphicsState::drawRect(int x, int y, int w, int h) {
    // A missing dc skips all four lines; each drawLine then finds the dc already held.
    if (!context()) return;
    drawLine(x, y, x + w, y);
    drawLine(x + w, y, x + w, y + h);
    drawLine(x + w, y + h, x, y + h);
    drawLine(x, y + h, x, y);
}

void GraphicsState::fillRect(int x, int y, int w, int h) {
    HDC hdc = context();
    if (!hdc) return;
    // FillRect uses the brush passed to it directly, so nothing is selected and nothing needs
    // restoring.
    HBRUSH brush = CreateSolidBrush(colorRefFrom16(foreColour));
    RECT r = rectOf(toPortX(x), toPortY(y), w, h);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void GraphicsState::drawOval(int x, int y, int w, int h) {
    HDC hdc = context();
    if (!hdc) return;
    HPEN pen = makePen(1);
    {
        // The null brush leaves the inside unpainted; ovals use a 1-pixel pen whatever penWidth
        // is.
        Selected p(hdc, pen), b(hdc, GetStockObject(NULL_BRUSH));
        Ellipse(hdc, toPortX(x), toPortY(y), toPortX(x) + w, toPortY(y) + h);
    }
    DeleteObject(pen);
}

void GraphicsState::fillOval(int x, int y, int w, int h) {
    HDC hdc = context();
    if (!hdc) return;
    HBRUSH brush = CreateSolidBrush(colorRefFrom16(foreColour));
    {
        // The null pen leaves the filled shape without an outline.
        Selected p(hdc, GetStockObject(NULL_PEN)), b(hdc, brush);
        Ellipse(hdc, toPortX(x), toPortY(y), toPortX(x) + w, toPortY(y) + h);
    }
    DeleteObject(brush);
}

void GraphicsState::drawRoundRect(int x, int y, int w, int h, int ovalW, int ovalH) {
    HDC hdc = context();
    if (!hdc) return;
    HPEN pen = makePen(1);
    {
        Selected p(hdc, pen), b(hdc, GetStockObject(NULL_BRUSH));
        RoundRect(hdc, toPortX(x), toPortY(y), toPortX(x) + w, toPortY(y) + h, ovalW, ovalH);
    }
    DeleteObject(pen);
}

void GraphicsState::fillRoundRect(int x, int y, int w, int h, int ovalW, int ovalH) {
    HDC hdc = context();
    if (!hdc) return;
    HBRUSH brush = CreateSolidBrush(colorRefFrom16(foreColour));
    {
        Selected p(hdc, GetStockObject(NULL_PEN)), b(hdc, brush);
        RoundRect(hdc, toPortX(x), toPortY(y), toPortX(x) + w, toPortY(y) + h, ovalW, ovalH);
    }
    DeleteObject(brush);
}

void GraphicsState::drawPolygon(const int32_t* xy, int count) {
    // count is a count of numbers, and an odd last one is ignored. With 6 numbers there are 3
    // points: lines go from 1 to 2, then 2 to 3, then 3 back to 1.
    int points = count / 2;
    if (points < 1 || !context()) return;
    penX = xy[0];
    penY = xy[1];
    for (int i = 1; i < points; ++i) drawLine(penX, penY, xy[2 * i], xy[2 * i + 1]);
    // The closing line runs from the last point back to the first; with two numbers, which is one
    // point, none is drawn and the pen only moves.
    if (count > 2) drawLine(penX, penY, xy[0], xy[1]);
}

void GraphicsState::fillPolygon(const int32_t* xy, int count) {
    int points = count / 2;
    HDC hdc = context();
    // context() runs even when there are no points, so an empty polygon still makes this state
    // current.
    if (points < 1 || !hdc) return;
    std::vector<POINT> vertices(points);
    for (int i = 0; i < points; ++i) vertices[i] = POINT{toPortX(xy[2 * i]), toPortY(xy[2 * i + 1])};
    HPEN pen = makePen(1);
    HBRUSH brush = CreateSolidBrush(colorRefFrom16(foreColour));
    {
        Selected p(hdc, pen), b(hdc, brush);
        // Filled polygons get a 1-pixel outline in the same fore colour.
        Polygon(hdc, vertices.data(), points);
    }
    DeleteObject(pen);
    DeleteObject(brush);
}

uint32_t GraphicsState::pixel(int x, int y) {
    HDC hdc = context();
    if (!hdc) return 0;
    COLORREF c = GetPixel(hdc, toPortX(x), toPortY(y));
    // COLORREF is laid out 0x00BBGGRR; its bytes are reordered to 0xRRGGBB, so pure red reads back
    // as 0xFF0000.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

void GraphicsState::setPixel(int x, int y, uint32_t colour) {
    HDC hdc = context();
    if (!hdc) return;
    // The reverse reordering: 0x00FF00 becomes the COLORREF for pure green.
    SetPixel(hdc, toPortX(x), toPortY(y), RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
}

// ---- text ----

bool GraphicsState::selectFont() {
    HDC hdc = context();
    if (!hdc) return false;
    // fontValid means the font already matches the name, size and style and is selected.
    if (fontValid) return true;
    // The old font is released only after the new one is selected, so it is never deleted while
    // the dc still holds it.
    HFONT previous = font;
    font = acquireFont(strView(textFont), textSize, styleBit(kStyleBold), styleBit(kStyleItalic),
                       styleBit(kStyleUnderline));
    if (font) {
        SelectObject(hdc, font);
        selectedFont_ = true;
    } else {
        // If the cache cannot create the font, the stock system font is used and font stays null.
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        selectedFont_ = false;
    }
    releaseFont(previous);
    fontValid = true;
    // A new font means new metrics, so the next textMetrics call fetches them again.
    metricsValid = false;
    return true;
}

const TEXTMETRICA* GraphicsState::textMetrics() {
    if (!selectFont()) return nullptr;
    if (!metricsValid) {
        if (!GetTextMetricsA(dc, &metrics)) return nullptr;
        metricsValid = true;
    }
    return &metrics;
}

void GraphicsState::drawString(std::string_view text, int x, int y, int wrapWidth) {
    if (text.empty() || !selectFont()) return;
    // The fore colour is set for this call only and restored afterwards.
    COLORREF previousColour = SetTextColor(dc, colorRefFrom16(foreColour));
    std::string bytes(text);
    if (wrapWidth == 0) {
        TextOutA(dc, toPortX(x), toPortY(y), bytes.data(), int(bytes.size()));
    } else {
        const TEXTMETRICA* tm = textMetrics();
        int ascent = tm ? tm->tmAscent : 0;
        // y is taken as the baseline: the box's top is raised by the ascent so the first line's
        // baseline lands on y. The bottom is set far down at 32767 so the wrapped lines are not
        // cut short.
        RECT r{toPortX(x), toPortY(y) - ascent, toPortX(x) + wrapWidth, 32767};
        // Top-left alignment is forced so the dc's alignment does not shift DrawText's box, then
        // the old alignment is put back.
        UINT previousAlign = SetTextAlign(dc, TA_TOP | TA_LEFT);
        DrawTextA(dc, bytes.data(), int(bytes.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
        SetTextAlign(dc, previousAlign);
    }
    SetTextColor(dc, previousColour);
}

int GraphicsState::stringWidth(std::string_view text) {
    if (text.empty() || !selectFont()) return 0;
    SIZE size{};
    // A failed measurement answers 0, like empty text.
    if (!GetTextExtentPointA(dc, text.data(), int(text.size()), &size)) return 0;
    return size.cx;
}

int GraphicsState::textHeight() {
    const TEXTMETRICA* tm = textMetrics();
    return tm ? tm->tmHeight : 0;
}

int GraphicsState::textAscent() {
    const TEXTMETRICA* tm = textMetrics();
    return tm ? tm->tmAscent : 0;
}

// ---- settings ----

void GraphicsState::setTextFont(std::string_view name) {
    // The copy is made before the old name is unlocked, since name may view the old name's own
    // characters.
    StringValue* value = strFromView(name);
    strUnlock(textFont);
    textFont = value;
    // Only the flag changes here; the next text call acquires the new font.
    fontValid = false;
}

void GraphicsState::setTextSize(int size) {
    textSize = size;
    fontValid = false;
}

void GraphicsState::setStyleBit(uint8_t bit, bool on) {
    // bit is a mask: textStyle 011 with bit 010 turned off gives 001.
    textStyle = on ? uint8_t(textStyle | bit) : uint8_t(textStyle & ~bit);
    fontValid = false;
}

void GraphicsState::setClipRect(int x, int y, int w, int h) {
    if (clipRectRegion) DeleteObject(clipRectRegion);
    clipRectRegion = nullptr;
    // The rect is converted to port coordinates when set, so later origin changes do not move it;
    // a negative width or height removes the rect clip.
    if (w >= 0 && h >= 0) clipRectRegion = CreateRectRgn(toPortX(x), toPortY(y), toPortX(x) + w, toPortY(y) + h);
    // A state that is not current gets its clip at its next context() call.
    if (currentState == this) applyClip();
}

void GraphicsState::setExtraClipRegion(HRGN region) {
    if (extraClipRegion) DeleteObject(extraClipRegion);
    // The state takes ownership of region and deletes it when it is replaced or when the state is
    // destroyed.
    extraClipRegion = region;
    if (currentState == this) applyClip();
}

}  // namespace rt
