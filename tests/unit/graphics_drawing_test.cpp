// Shapes, lines, polygons, pixels and text drawn through the Graphics entry
// points into a real 32-bit DIB section, checked pixel by pixel.
#include <vector>

#include "graphics_test_support.h"
#include "library/array_entry_points.h"
#include "object/string_value.h"

extern "C" {
// The property getters and setters take a second integer that these tests always pass as 0, except
// the pixel ones, which take x and y there.
void RuntimeGraphicsDrawLine(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsDrawRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsFillRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsDrawOval(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsFillOval(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsDrawRoundRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsFillRoundRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void RuntimeGraphicsDrawString(ObjectInstance*, StringValue*, int32_t, int32_t, int32_t);
int32_t RuntimeGraphicsStringWidth(ObjectInstance*, StringValue*);
int32_t RuntimeGraphicsTextHeight(ObjectInstance*);
int32_t RuntimeGraphicsTextAscent(ObjectInstance*);
void graphicsForeColorSetter(ObjectInstance*, int32_t, int32_t);
int32_t graphicsForeColorGetter(ObjectInstance*, int32_t);
void graphicsPenWidthSetter(ObjectInstance*, int32_t, int32_t);
int32_t graphicsPixelGetter(ObjectInstance*, int32_t, int32_t);
void graphicsPixelSetter(ObjectInstance*, int32_t, int32_t, int32_t);
int32_t graphicsWidthGetter(ObjectInstance*, int32_t);
int32_t graphicsHeightGetter(ObjectInstance*, int32_t);
void graphicsTextSizeSetter(ObjectInstance*, int32_t, int32_t);
void graphicsDrawPolygon(ObjectInstance*, void*);
void graphicsFillPolygon(ObjectInstance*, void*);
}

namespace {

using gfxtest::kBlack;
using gfxtest::kRed;
using gfxtest::kWhite;
using gfxtest::Offscreen;

// Polygon and Triangle share one branch in drawShape; only Triangle is used in the cases.
enum Shape { Line, ThickLine, Rect, FillRect, Oval, FillOval, RoundRect, FillRoundRect, Polygon, Triangle, Dot, FillTriangle };

// A pixel to check and whether it must hold the red fore colour (true) or still be the white
// background.
struct Probe {
    int x, y;
    bool inked;
};

struct ShapeCase {
    const char* name;
    Shape shape;
    std::vector<Probe> probes;
};

// Draws one shape in red; the polygon shapes go straight to the GraphicsState with flat x, y pairs
// and a count of integers, so 6 means three points and 2 a single point.
void drawShape(const Offscreen& o, Shape shape) {
    ObjectInstance* g = o.g();
    graphicsForeColorSetter(g, 0, kRed);
    switch (shape) {
        case Line: RuntimeGraphicsDrawLine(g, 2, 10, 30, 10); break;
        case ThickLine:
            // The pen width stays set on this Graphics, which is harmless because each case gets
            // its own Offscreen.
            graphicsPenWidthSetter(g, 0, 5);
            RuntimeGraphicsDrawLine(g, 2, 20, 30, 20);
            break;
        case Rect: RuntimeGraphicsDrawRect(g, 5, 5, 20, 10); break;
        case FillRect: RuntimeGraphicsFillRect(g, 5, 5, 20, 10); break;
        case Oval: RuntimeGraphicsDrawOval(g, 0, 0, 30, 20); break;
        case FillOval: RuntimeGraphicsFillOval(g, 0, 0, 30, 20); break;
        case RoundRect: RuntimeGraphicsDrawRoundRect(g, 0, 0, 30, 20, 12, 12); break;
        case FillRoundRect: RuntimeGraphicsFillRoundRect(g, 0, 0, 30, 20, 12, 12); break;
        case Polygon:
        case Triangle: {
            const int32_t xy[] = {0, 0, 20, 0, 20, 20};
            o.state()->drawPolygon(xy, 6);
            break;
        }
        case Dot: {
            const int32_t xy[] = {5, 5};
            o.state()->drawPolygon(xy, 2);
            break;
        }
        case FillTriangle: {
            const int32_t xy[] = {0, 0, 20, 0, 20, 20};
            o.state()->fillPolygon(xy, 6);
            break;
        }
    }
}

// Probes sit just inside and just outside edges: the line from x 2 to 30 inks 2 through 29, the
// outline of the 20 by 10 rect at 5, 5 reaches x 25 and y 15, while the filled one stops at x 24
// and y 14.
const ShapeCase kShapeCases[] = {
    {"line runs from start to before the end", Line, {{2, 10, true}, {29, 10, true}, {15, 11, false}, {15, 9, false}}},
    {"pen width widens lines", ThickLine, {{15, 18, true}, {15, 22, true}, {15, 25, false}}},
    {"rect outline reaches x+w and y+h", Rect, {{5, 10, true}, {25, 10, true}, {15, 5, true}, {15, 15, true}, {15, 10, false}}},
    {"fill rect covers x..x+w-1", FillRect, {{5, 5, true}, {24, 14, true}, {25, 10, false}, {15, 15, false}, {4, 10, false}}},
    {"oval outline is hollow", Oval, {{15, 0, true}, {0, 10, true}, {15, 10, false}, {0, 0, false}}},
    {"filled oval fills the middle, not corners", FillOval, {{15, 10, true}, {1, 1, false}, {28, 18, false}}},
    {"round rect outline has rounded corners", RoundRect, {{15, 0, true}, {0, 10, true}, {0, 0, false}, {15, 10, false}}},
    {"filled round rect", FillRoundRect, {{15, 10, true}, {2, 10, true}, {0, 0, false}}},
    {"polygon is closed back to the first point", Triangle, {{10, 0, true}, {20, 10, true}, {10, 10, true}, {16, 4, false}}},
    {"polygon of one point draws nothing visible", Dot, {}},
    {"filled polygon fills its interior", FillTriangle, {{16, 4, true}, {4, 16, false}}},
};

// A new 40 by 30 Offscreen per case keeps pen width and ink from leaking into the next case.
TEST(GraphicsShapes, DrawExpectedPixels) {
    for (const ShapeCase& c : kShapeCases) {
        Offscreen o(40, 30);
        drawShape(o, c.shape);
        for (const Probe& p : c.probes)
            EXPECT_EQ(gfxtest::hex(o.at(p.x, p.y)), gfxtest::hex(p.inked ? kRed : kWhite))
                << c.name << " at " << p.x << "," << p.y;
        // The Dot case has no probes, so the whole picture is checked to be white instead.
        if (c.shape == Dot) EXPECT_FALSE(o.anyNot(kWhite, 0, 0, 40, 30)) << c.name;
    }
}

// The colour is read back through the getter and from the pixels; the pixel at 1, 1 must hold
// exactly 00FF80, so no channel is rounded on its way to the drawing context.
TEST(GraphicsShapes, ForeColourReachesGdiAsEightBitChannels) {
    Offscreen o(4, 4);
    graphicsForeColorSetter(o.g(), 0, 0x00FF80);
    EXPECT_EQ(graphicsForeColorGetter(o.g(), 0), 0x00FF80);
    RuntimeGraphicsFillRect(o.g(), 0, 0, 4, 4);
    EXPECT_EQ(gfxtest::hex(o.at(1, 1)), "00FF80");
}

// Width and height come from the picture's size; a pixel set through the setter shows both in the
// bits and through the getter, and an untouched pixel reads white.
TEST(GraphicsShapes, PixelsAndPortSize) {
    Offscreen o(12, 7);
    EXPECT_EQ(graphicsWidthGetter(o.g(), 0), 12);
    EXPECT_EQ(graphicsHeightGetter(o.g(), 0), 7);
    graphicsPixelSetter(o.g(), 3, 4, 0x123456);
    EXPECT_EQ(o.at(3, 4), 0x123456u);
    EXPECT_EQ(graphicsPixelGetter(o.g(), 3, 4), 0x123456);
    EXPECT_EQ(graphicsPixelGetter(o.g(), 0, 0), int32_t(kWhite));
}

// Coordinates have the origin subtracted: with origin -10, -5 the rect at 0, 0 lands at 10, 5 (0 -
// (-10) = 10), leaving 0, 0 white.
TEST(GraphicsShapes, OriginOffsetIsSubtracted) {
    Offscreen o(30, 30);
    o.state()->originX = -10;  // as formDrawInto shifts it for an inset at x 10
    o.state()->originY = -5;
    graphicsForeColorSetter(o.g(), 0, kRed);
    RuntimeGraphicsFillRect(o.g(), 0, 0, 2, 2);
    EXPECT_EQ(o.at(10, 5), kRed);
    EXPECT_EQ(o.at(0, 0), kWhite);
}

// A nil Graphics and a state built with no port both accept calls, draw nothing, measure 0 and
// have no context.
TEST(GraphicsShapes, NilAndDetachedGraphicsDrawNothing) {
    gfxtest::ensureClasses();
    RuntimeGraphicsFillRect(nullptr, 0, 0, 5, 5);
    EXPECT_EQ(RuntimeGraphicsStringWidth(nullptr, nullptr), 0);
    rt::GraphicsState portless(nullptr);
    portless.fillRect(0, 0, 5, 5);
    EXPECT_EQ(portless.context(), nullptr);
    EXPECT_EQ(portless.stringWidth("abc"), 0);
}

// Text width is additive, so "HHHH" measures exactly twice "HH", and a nil string measures 0; at
// size 20 the ascent exceeds 5 and the height is at least the ascent.
TEST(GraphicsText, BaselineAtYAndMeasures) {
    Offscreen o(120, 60);
    graphicsTextSizeSetter(o.g(), 0, 20);
    rt::Str h("HH"), hh("HHHH");
    int ascent = RuntimeGraphicsTextAscent(o.g());
    int height = RuntimeGraphicsTextHeight(o.g());
    EXPECT_GT(ascent, 5);
    EXPECT_GE(height, ascent);
    int w2 = RuntimeGraphicsStringWidth(o.g(), h.get());
    EXPECT_GT(w2, 0);
    EXPECT_EQ(RuntimeGraphicsStringWidth(o.g(), hh.get()), 2 * w2);
    EXPECT_EQ(RuntimeGraphicsStringWidth(o.g(), nullptr), 0);

    graphicsForeColorSetter(o.g(), 0, kRed);
    // The y argument is the baseline; the last argument is 0 here, where the wrap test below
    // passes a wrap width.
    RuntimeGraphicsDrawString(o.g(), h.get(), 5, 40, 0);
    // Ink lies in the band from 40 - ascent to the baseline row 40; rows from 41 down and
    // everything above 40 - ascent - 1 stay white.
    EXPECT_TRUE(o.anyNot(kWhite, 5, 40 - ascent, 5 + w2, 40)) << "ink above the baseline";
    EXPECT_FALSE(o.anyNot(kWhite, 0, 41, 120, 60)) << "no ink below the baseline";
    EXPECT_FALSE(o.anyNot(kWhite, 0, 0, 120, 40 - ascent - 1)) << "no ink above the ascent";
    // Drawing in red must leave the context's text colour at black afterwards.
    EXPECT_EQ(GetTextColor(o.state()->context()), RGB(0, 0, 0)) << "text colour restored";
}

// A wrap width of the width of "aaaa bbbb" plus 2 splits the four words into two lines; the first
// line's top sits at y - ascent rather than at y, the second one text height lower, and no ink
// passes the wrap width.
TEST(GraphicsText, WrapWidthBreaksLinesFromTheAscentLine) {
    Offscreen o(200, 120);
    graphicsTextSizeSetter(o.g(), 0, 16);
    rt::Str words("aaaa bbbb cccc dddd");
    int ascent = RuntimeGraphicsTextAscent(o.g()), height = RuntimeGraphicsTextHeight(o.g());
    int wordWidth = o.state()->stringWidth("aaaa bbbb");
    RuntimeGraphicsDrawString(o.g(), words.get(), 10, 20, wordWidth + 2);
    EXPECT_TRUE(o.anyNot(kWhite, 10, 20 - ascent, 10 + wordWidth + 2, 20)) << "first line from y - ascent";
    EXPECT_TRUE(o.anyNot(kWhite, 10, 20 - ascent + height, 10 + wordWidth + 2, 20 - ascent + 2 * height)) << "second line";
    EXPECT_FALSE(o.anyNot(kWhite, 10 + wordWidth + 2, 0, 200, 120)) << "nothing right of the wrap width";
    EXPECT_FALSE(o.anyNot(kWhite, 0, 0, 200, 20 - ascent - 1)) << "nothing above the first line";
}

// A port whose BeginDrawing always answers the same context, as a pane does
// while it paints: two states on it meet each other's clip settings.
class PaintingPort : public rt::DrawPort {
public:
    // The bounds span the w by h surface, with PortRect taking the height before the width.
    PaintingPort(HDC dc, int w, int h) : dc_(dc) { setBounds(rt::PortRect{0, 0, int16_t(h), int16_t(w)}); }
    // Detaching on destruction drops the states' link to this port, as PortDestroyedBeforeItsState
    // checks for pictures.
    ~PaintingPort() override { rt::detachGraphicsStates(this); }
    // depth counts BeginDrawing calls not yet ended, which shows whether a state still holds the
    // context.
    HDC BeginDrawing() override { ++depth; return dc_; }
    void EndDrawing() override { --depth; }
    int depth = 0;
private:
    HDC dc_;
};

// Two states share one port and context; drawing with one must end the other's drawing and take
// off its clip, and the clip must return when the first draws again.
TEST(GraphicsStates, SwitchingRestoresClipAndGivesContextBack) {
    gfxtest::ensureClasses();
    void* bits = nullptr;
    HBITMAP dib = rt::createPictureDib(32, 40, 40, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, dib);
    struct Target {
        void* bits;
        // GdiFlush makes queued drawing reach the bits before reading; rows are 40 pixels of 4
        // bytes, so pixel x, y is word y * 40 + x, masked to its colour bytes.
        uint32_t at(int x, int y) const { GdiFlush(); return static_cast<uint32_t*>(bits)[y * 40 + x] & 0xFFFFFF; }
    } target{bits};
    PatBlt(dc, 0, 0, 40, 40, WHITENESS);
    PaintingPort port(dc, 40, 40);
    rt::GraphicsState clipped(&port), free(&port);
    clipped.setClipRect(0, 0, 10, 10);
    clipped.setForeColour(kRed);
    clipped.fillRect(0, 0, 40, 40);
    // After one fill the clipped state still holds the context: one BeginDrawing, no EndDrawing.
    EXPECT_EQ(port.depth, 1);
    EXPECT_EQ(target.at(5, 5), kRed);
    EXPECT_EQ(target.at(20, 20), kWhite) << "the clip held";

    free.setForeColour(gfxtest::kBlue);
    free.fillRect(15, 15, 10, 10);
    EXPECT_EQ(port.depth, 1) << "the first state gave its context back";
    // current() names the state that now holds the context.
    EXPECT_EQ(rt::GraphicsState::current(), &free);
    EXPECT_EQ(target.at(20, 20), gfxtest::kBlue) << "the previous clip was removed";

    clipped.fillRect(0, 0, 40, 40);
    // With its clip back the red fill covers only 0 to 9, so 20, 20 keeps the blue.
    EXPECT_EQ(target.at(20, 20), gfxtest::kBlue) << "the clip comes back with its state";
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(dib);
}

// Releasing the picture frees its surface while the Graphics object lives on; its state must lose
// its port instead of drawing into freed memory.
TEST(GraphicsStates, PortDestroyedBeforeItsState) {
    gfxtest::ensureClasses();
    auto picture = rt::ObjRef::adopt(newPicture(8, 8, 32));
    auto graphics = rt::ObjRef::adopt(pictureGraphicsGetter(picture.get(), 0));
    RuntimeGraphicsFillRect(graphics.get(), 0, 0, 8, 8);
    picture = rt::ObjRef();  // the picture and its surface go; the Graphics stays
    ASSERT_NE(rt::graphicsStateOf(graphics.get()), nullptr);
    RuntimeGraphicsFillRect(graphics.get(), 0, 0, 8, 8);  // must not touch the freed surface
    EXPECT_EQ(rt::graphicsStateOf(graphics.get())->port, nullptr);
}

}  // namespace

namespace {

// Owns a runtime integer array for one case and disposes it at scope end; values are appended in
// order once the array is set up.
struct IntArray {
    void* arr = RuntimeCreateArray();
    explicit IntArray(std::initializer_list<int32_t> values) {
        RuntimeArrayCreateAddIndex(arr, 0, -1);
        for (int32_t v : values) RuntimeIntArrayAppend(arr, v);
    }
    ~IntArray() { RuntimeDisposeIntArray(arr); }
};

// The polygon entry points read x, y pairs from index 1 on, so the leading value is ignored: {99,
// 0, 0, 20, 0, 20, 20} is the triangle 0,0 20,0 20,20, and a leading 0 changes nothing.
TEST(GraphicsShapes, PolygonsFromIntArraysStartAtIndexOne) {
    struct Case {
        const char* name;
        bool fill;
        std::initializer_list<int32_t> values;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"closed triangle", false, {99, 0, 0, 20, 0, 20, 20}, {{10, 0, true}, {20, 10, true}, {10, 10, true}, {16, 4, false}}},
        {"one point: nothing", false, {99, 5, 5}, {}},
        {"filled triangle", true, {99, 0, 0, 20, 0, 20, 20}, {{16, 4, true}, {4, 16, false}}},
        {"index 0 is skipped", true, {0, 0, 0, 20, 0, 20, 20}, {{16, 4, true}}},
    };
    for (const Case& c : cases) {
        Offscreen o(30, 30);
        IntArray points(c.values);
        graphicsForeColorSetter(o.g(), 0, kRed);
        (c.fill ? graphicsFillPolygon : graphicsDrawPolygon)(o.g(), points.arr);
        for (const Probe& p : c.probes)
            EXPECT_EQ(gfxtest::hex(o.at(p.x, p.y)), gfxtest::hex(p.inked ? kRed : kWhite)) << c.name << " at " << p.x << "," << p.y;
        // Cases without probes expect nothing drawn anywhere in the picture.
        if (c.probes.empty()) EXPECT_FALSE(o.anyNot(kWhite, 0, 0, 30, 30)) << c.name;
    }
    // A separate picture checks the nil array apart from the cases.
    Offscreen o(4, 4);
    graphicsDrawPolygon(o.g(), nullptr);  // a nil array draws nothing
    EXPECT_FALSE(o.anyNot(kWhite, 0, 0, 4, 4));
}

}  // namespace
