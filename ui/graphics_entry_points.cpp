// Entry points of Graphics objects: thin wrappers over GraphicsState.
// A nil Graphics, or one whose state is gone, draws nothing and answers 0.

#include <vector>

#include "library/array_entry_points.h"
#include "object/string_value.h"
#include "ui/graphics_object.h"

using rt::GraphicsState;
using rt::graphicsStateOf;

extern "C" {

// Coordinates pass through unchanged; GraphicsState shifts them by its port's bounds and origin.
void RuntimeGraphicsDrawLine(ObjectInstance* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (GraphicsState* s = graphicsStateOf(g)) s->drawLine(x1, y1, x2, y2);
}
// The outline is drawn as four drawLine calls, so afterwards the pen position is back at (x, y).
void RuntimeGraphicsDrawRect(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GraphicsState* s = graphicsStateOf(g)) s->drawRect(x, y, w, h);
}
void RuntimeGraphicsFillRect(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GraphicsState* s = graphicsStateOf(g)) s->fillRect(x, y, w, h);
}
void RuntimeGraphicsDrawOval(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GraphicsState* s = graphicsStateOf(g)) s->drawOval(x, y, w, h);
}
void RuntimeGraphicsFillOval(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GraphicsState* s = graphicsStateOf(g)) s->fillOval(x, y, w, h);
}
// ovalW and ovalH go to RoundRect as the width and height of the corner ellipses.
void RuntimeGraphicsDrawRoundRect(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ovalW,
                                  int32_t ovalH) {
    if (GraphicsState* s = graphicsStateOf(g)) s->drawRoundRect(x, y, w, h, ovalW, ovalH);
}
void RuntimeGraphicsFillRoundRect(ObjectInstance* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ovalW,
                                  int32_t ovalH) {
    if (GraphicsState* s = graphicsStateOf(g)) s->fillRoundRect(x, y, w, h, ovalW, ovalH);
}
// Clearing and the alert icons draw nothing on this system.
void RuntimeGraphicsClearRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t) {}
void graphicsDrawStopIcon(ObjectInstance*, int32_t, int32_t) {}
void graphicsDrawNoteIcon(ObjectInstance*, int32_t, int32_t) {}
void graphicsDrawCautionIcon(ObjectInstance*, int32_t, int32_t) {}

// A wrapWidth of 0 draws the text on one line; any other value word-wraps it within that many
// pixels.
void RuntimeGraphicsDrawString(ObjectInstance* g, StringValue* text, int32_t x, int32_t y, int32_t wrapWidth) {
    if (GraphicsState* s = graphicsStateOf(g)) s->drawString(rt::strView(text), x, y, wrapWidth);
}
// Empty text answers 0, the same as a missing state.
int32_t RuntimeGraphicsStringWidth(ObjectInstance* g, StringValue* text) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->stringWidth(rt::strView(text)) : 0;
}
int32_t RuntimeGraphicsTextHeight(ObjectInstance* g) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->textHeight() : 0;
}
int32_t RuntimeGraphicsTextAscent(ObjectInstance* g) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->textAscent() : 0;
}

// The int32_t argument is not read here; the width and height are the port's, and 0 without a
// state or port.
int32_t graphicsWidthGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s && s->port ? s->port->width : 0;
}
int32_t graphicsHeightGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s && s->port ? s->port->height : 0;
}

// strLock is applied before the state's string is handed out, so the caller gets its own lock
// while the state keeps the one it holds.
StringValue* graphicsTextFontGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    if (!s) return nullptr;
    rt::strLock(s->textFont);
    return s->textFont;
}
// setTextFont copies the name and drops the old one; the font itself is rebuilt on the next text
// call.
void graphicsTextFontSetter(ObjectInstance* g, int32_t, StringValue* name) {
    if (GraphicsState* s = graphicsStateOf(g)) s->setTextFont(rt::strView(name));
}
int32_t graphicsTextSizeGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->textSize : 0;
}
// No range check is made: the size goes straight into the next font request, where it becomes a
// negative CreateFontA height.
void graphicsTextSizeSetter(ObjectInstance* g, int32_t, int32_t size) {
    if (GraphicsState* s = graphicsStateOf(g)) s->setTextSize(size);
}

// bit is one of the kStyle masks; the answer is always 1 or 0.
static int32_t styleGetter(ObjectInstance* g, uint8_t bit) {
    GraphicsState* s = graphicsStateOf(g);
    return s && s->styleBit(bit) ? 1 : 0;
}
static void styleSetter(ObjectInstance* g, uint8_t bit, int32_t on) {
    // Only the low byte of on counts, as with Boolean event results: 0x100 turns the style off.
    if (GraphicsState* s = graphicsStateOf(g)) s->setStyleBit(bit, (on & 0xFF) != 0);
}
int32_t graphicsBoldGetter(ObjectInstance* g, int32_t) { return styleGetter(g, rt::kStyleBold); }
void graphicsBoldSetter(ObjectInstance* g, int32_t, int32_t on) { styleSetter(g, rt::kStyleBold, on); }
int32_t graphicsItalicGetter(ObjectInstance* g, int32_t) { return styleGetter(g, rt::kStyleItalic); }
void graphicsItalicSetter(ObjectInstance* g, int32_t, int32_t on) { styleSetter(g, rt::kStyleItalic, on); }
int32_t graphicsUnderlineGetter(ObjectInstance* g, int32_t) { return styleGetter(g, rt::kStyleUnderline); }
void graphicsUnderlineSetter(ObjectInstance* g, int32_t, int32_t on) { styleSetter(g, rt::kStyleUnderline, on); }

int32_t graphicsForeColorGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? int32_t(s->foreColour24()) : 0;
}
// The colour crosses as int32_t and is reinterpreted as unsigned bits for the state.
void graphicsForeColorSetter(ObjectInstance* g, int32_t, int32_t colour) {
    if (GraphicsState* s = graphicsStateOf(g)) s->setForeColour(uint32_t(colour));
}

int32_t graphicsPenWidthGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->penWidth : 0;
}
void graphicsPenWidthSetter(ObjectInstance* g, int32_t, int32_t width) {
    // Stored directly; drawLine makes its pen penWidth wide, so a new width shows from the next
    // line drawn.
    if (GraphicsState* s = graphicsStateOf(g)) s->penWidth = width;
}
int32_t graphicsPenHeightGetter(ObjectInstance* g, int32_t) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? s->penHeight : 0;
}
void graphicsPenHeightSetter(ObjectInstance* g, int32_t, int32_t height) {
    if (GraphicsState* s = graphicsStateOf(g)) s->penHeight = height;
}

// Pixel colours are 0xRRGGBB; a missing state reads as 0, the same value as black.
int32_t graphicsPixelGetter(ObjectInstance* g, int32_t x, int32_t y) {
    GraphicsState* s = graphicsStateOf(g);
    return s ? int32_t(s->pixel(x, y)) : 0;
}
void graphicsPixelSetter(ObjectInstance* g, int32_t x, int32_t y, int32_t colour) {
    if (GraphicsState* s = graphicsStateOf(g)) s->setPixel(x, y, uint32_t(colour));
}

}  // extern "C"

// ---- polygons: an Int array read from index 1 as x1, y1, x2, y2, ... ----

static std::vector<int32_t> polygonNumbers(void* points) {
    std::vector<int32_t> numbers;
    // A nil array gives no numbers, and the state then draws nothing.
    if (!points) return numbers;
    int32_t bound = RuntimeUBound(points);
    // Element 0 is skipped. With a bound of 5, elements 1 to 5 are read and give points (1,2) and
    // (3,4), while the odd fifth number is dropped by the halving in the state.
    for (int32_t i = 1; i <= bound; ++i) numbers.push_back(RuntimeDirectReadIntArray(points, i));
    return numbers;
}

extern "C" {

void graphicsDrawPolygon(ObjectInstance* g, void* points) {
    GraphicsState* s = graphicsStateOf(g);
    if (!s) return;
    std::vector<int32_t> xy = polygonNumbers(points);
    // The count passed is the count of numbers, not points; the state halves it.
    s->drawPolygon(xy.data(), int(xy.size()));
}

void graphicsFillPolygon(ObjectInstance* g, void* points) {
    GraphicsState* s = graphicsStateOf(g);
    if (!s) return;
    std::vector<int32_t> xy = polygonNumbers(points);
    s->fillPolygon(xy.data(), int(xy.size()));
}

}  // extern "C"
