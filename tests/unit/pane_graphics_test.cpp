// Graphics on real windows: the Graphics a window and a canvas lend, drawing
// a window's panes into another Graphics, and canvas scrolling.
#include "graphics_test_support.h"
#include "object/field_accessors.h"
#include "ui/native_control_factories.h"
#include "ui/pane_graphics.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

extern "C" {
// The runtime entry points the tests call directly; each getter and setter takes an index after
// the object, 0 in every call here except ctlPosGetter, where 0 reads Left and 1 reads Top.
void RuntimeCloseWindow(ObjectInstance*);
void RuntimeShowWindow(ObjectInstance*);
ObjectInstance* RuntimeControlFetch(ObjectInstance*, StringValue*);
ObjectInstance* windowGraphicsGetter(ObjectInstance*, int32_t);
ObjectInstance* canvasGraphicsGetter(ObjectInstance*, int32_t);
void formDrawInto(ObjectInstance*, ObjectInstance*, int32_t, int32_t);
void canvasScroll(ObjectInstance*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void canvasBackdropSetter(ObjectInstance*, int32_t, ObjectInstance*);
void ControlVisibleSetter(ObjectInstance*, int32_t, int32_t);
void RuntimeGraphicsFillRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void graphicsForeColorSetter(ObjectInstance*, int32_t, int32_t);
int32_t graphicsPixelGetter(ObjectInstance*, int32_t, int32_t);
int32_t graphicsWidthGetter(ObjectInstance*, int32_t);
int32_t ctlPosGetter(ObjectInstance*, int32_t);
}

namespace {

using wintest::kCanvasClass;
using wintest::kRectControlClass;

// Showing a window costs Wine seconds on a display without a window manager:
// only the tests that read pixels back from the screen show theirs.
struct TestWindow {
    ObjectInstance* slot = nullptr;
    ObjectInstance* window = nullptr;
    // RuntimeCreateWindow builds the window from the description bytes and is handed &slot; a nil
    // result is left for the tests to assert, and only when show is set does the window get
    // RuntimeShowWindow.
    explicit TestWindow(const std::vector<uint8_t>& description, bool show = false) {
        window = RuntimeCreateWindow(description.data(), &slot);
        if (window && show) RuntimeShowWindow(window);
    }
    ~TestWindow() { close(); }
    // Clearing window after closing makes a second call, such as the destructor's after an
    // explicit close, skip RuntimeCloseWindow.
    void close() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
        window = nullptr;
    }
    // The rt::Str holds the key as a runtime string for the length of the fetch.
    ObjectInstance* control(const char* key) {
        rt::Str k(key);
        return RuntimeControlFetch(window, k.get());
    }
};

// Canvas C covers 10..109 across and 10..89 down; Inside at 20,20 lies within it and Outside at
// 150,10 lies right of it, which is what the scroll test tells apart.
std::vector<uint8_t> canvasWindow() {
    return wintest::describeWindow(
        {{"Title", "Graphics"}, {"Width", "200"}, {"Height", "100"}},
        {{kCanvasClass, {{"Name", "C"}, {"Left", "10"}, {"Top", "10"}, {"Width", "100"}, {"Height", "80"}}},
         {kRectControlClass, {{"Name", "Inside"}, {"Left", "20"}, {"Top", "20"}, {"Width", "10"}, {"Height", "10"}}},
         {kRectControlClass, {{"Name", "Outside"}, {"Left", "150"}, {"Top", "10"}, {"Width", "10"}, {"Height", "10"}}}});
}

// Other suites (RuntimeInit) replace the class table: the descriptions here
// need theirs back.
struct PaneGraphicsTest : wintest::WindowTest {
    // The table is reset first, then the three indices the descriptions use are filled, and
    // registerNativeControls runs only after that.
    void SetUp() override {
        rt::resetClassTable(3);
        rt::setClassTableEntry(wintest::kWindowClass, rt::windowClass());
        rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
        rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
        rt::registerNativeControls();
    }
};

TEST_F(PaneGraphicsTest, WindowAndCanvasLendOneGraphicsEachDrawingRelativeToThemselves) {
    TestWindow w(canvasWindow(), /*show=*/true);
    ASSERT_NE(w.window, nullptr);
    // adopt takes the reference the getter returns; a second call hands back the same object, as
    // the next line checks.
    auto g = rt::ObjRef::adopt(windowGraphicsGetter(w.window, 0));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(rt::ObjRef::adopt(windowGraphicsGetter(w.window, 0)).get(), g.get()) << "cached";
    EXPECT_EQ(graphicsWidthGetter(g.get(), 0), 200);

    graphicsForeColorSetter(g.get(), 0, 0xFF0000);
    // The window Graphics is 200 wide like the window, and a 10 by 10 fill at 150,60 covers
    // 155,65.
    RuntimeGraphicsFillRect(g.get(), 150, 60, 10, 10);
    EXPECT_EQ(graphicsPixelGetter(g.get(), 155, 65), 0xFF0000);

    ObjectInstance* canvas = w.control("C");
    auto cg = rt::ObjRef::adopt(canvasGraphicsGetter(canvas, 0));
    ASSERT_NE(cg.get(), nullptr);
    EXPECT_EQ(graphicsWidthGetter(cg.get(), 0), 100);
    graphicsForeColorSetter(cg.get(), 0, 0x0000FF);
    RuntimeGraphicsFillRect(cg.get(), 0, 0, 3, 3);
    // The canvas starts at window 10,10, so its 3 by 3 fill at 0,0 covers window pixels 10..12
    // each way, and 11,11 reads blue through both Graphics.
    EXPECT_EQ(graphicsPixelGetter(g.get(), 11, 11), 0x0000FF) << "the canvas draws from its own top-left";
    EXPECT_EQ(graphicsPixelGetter(cg.get(), 1, 1), 0x0000FF);
    // A control that is not a canvas lends no Graphics: the getter gives nil.
    EXPECT_EQ(canvasGraphicsGetter(w.control("Inside"), 0), nullptr) << "not a canvas";

    // g keeps its reference past the window's close; drawing through it afterwards leaves pixels
    // reading 0.
    w.close();
    RuntimeGraphicsFillRect(g.get(), 0, 0, 5, 5);  // its window is gone: draws nothing
    EXPECT_EQ(graphicsPixelGetter(g.get(), 1, 1), 0);
}

// A pane drawn by its window: it fills its top-left corner with red.
class CornerPane : public rt::Pane {
public:
    using rt::Pane::Pane;
    // DrawContent paints a 4 by 4 red square at the pane's own 0,0; DrawInto passes the pane and
    // the target state to rt::drawPaneContentInto.
    void DrawContent(void* state) override {
        auto* s = static_cast<rt::GraphicsState*>(state);
        s->setForeColour(0xFF0000);
        s->fillRect(0, 0, 4, 4);
    }
    void DrawInto(void* state) override { rt::drawPaneContentInto(this, static_cast<rt::GraphicsState*>(state)); }
};

TEST_F(PaneGraphicsTest, FormDrawIntoPlacesTheWindowsPanesAtTheOffset) {
    TestWindow w(wintest::describeWindow({{"Width", "120"}, {"Height", "80"}}, {}));
    ASSERT_NE(w.window, nullptr);
    // The pane is created under the window's WindowPane and is not deleted here. Target pixel
    // 30,35 is window 20,30 moved by the 10,5 offset; the 4 by 4 square ends at 33,38, so 29,35
    // and 34,39 stay white.
    new CornerPane(rt::windowPaneField(w.window), rt::PaneBounds{30, 20, 40, 30});
    gfxtest::Offscreen target(100, 100);
    formDrawInto(w.window, target.g(), 10, 5);
    EXPECT_EQ(target.at(30, 35), 0xFF0000u);
    EXPECT_EQ(target.at(33, 38), 0xFF0000u);
    EXPECT_EQ(target.at(29, 35), gfxtest::kWhite);
    EXPECT_EQ(target.at(34, 39), gfxtest::kWhite);
    EXPECT_EQ(target.state()->originX, 0) << "offset restored";
    EXPECT_EQ(target.state()->originY, 0);
}

// Panes drawn by their window (a Rectangle here) go into the target too.
TEST_F(PaneGraphicsTest, FormDrawIntoDrawsShapesAtTheirPlace) {
    // Index kRectControlClass now builds a Rectangle; SetUp maps it back to RectControl before the
    // next test.
    rt::setClassTableEntry(kRectControlClass, rt::builtInClass("Rectangle"));
    TestWindow w(wintest::describeWindow(
        {{"Width", "120"}, {"Height", "80"}},
        {{kRectControlClass, {{"Name", "Box"}, {"Left", "20"}, {"Top", "30"}, {"Width", "10"}, {"Height", "6"},
                              {"FillColor", "255"}, {"BorderWidth", "0"}}}}));
    ASSERT_NE(w.window, nullptr);
    gfxtest::Offscreen target(100, 100);
    formDrawInto(w.window, target.g(), 10, 5);
    // Box at 20,30, 10 by 6, lands at target 30..39 across and 35..40 down after the 10,5 offset,
    // and FillColor 255 reads back as 0x0000FF; 29,35 and 41,42 lie outside it.
    EXPECT_EQ(target.at(31, 36), 0x0000FFu);
    EXPECT_EQ(target.at(38, 40), 0x0000FFu);
    EXPECT_EQ(target.at(29, 35), gfxtest::kWhite);
    EXPECT_EQ(target.at(41, 42), gfxtest::kWhite);
}

TEST_F(PaneGraphicsTest, FormDrawIntoDrawsACanvasBackdropAtTheCanvasUnlessHidden) {
    // A 4 by 3, 32-bit picture filled green; the inner scope releases its Graphics before any
    // window is made.
    auto picture = rt::ObjRef::adopt(newPicture(4, 3, 32));
    {
        auto pg = rt::ObjRef::adopt(pictureGraphicsGetter(picture.get(), 0));
        graphicsForeColorSetter(pg.get(), 0, 0x00FF00);
        RuntimeGraphicsFillRect(pg.get(), 0, 0, 4, 3);
    }
    // Each pass builds a fresh window; with the canvas hidden, the backdrop must not reach the
    // target at all.
    for (bool hidden : {false, true}) {
        TestWindow w(canvasWindow());
        ASSERT_NE(w.window, nullptr);
        ObjectInstance* canvas = w.control("C");
        canvasBackdropSetter(canvas, 0, picture.get());
        if (hidden) ControlVisibleSetter(canvas, 0, 0);
        gfxtest::Offscreen target(100, 100);
        formDrawInto(w.window, target.g(), 5, 5);
        // The canvas is at 10,10 in the window: 15,15 in the target.
        uint32_t ink = hidden ? gfxtest::kWhite : 0x00FF00u;
        // The 4 by 3 backdrop covers target 15..18 across and 15..17 down, so 19,17 and 14,15 stay
        // white either way.
        EXPECT_EQ(target.at(15, 15), ink) << "hidden " << hidden;
        EXPECT_EQ(target.at(18, 17), ink) << "hidden " << hidden;
        EXPECT_EQ(target.at(19, 17), gfxtest::kWhite) << "the picture is 4 wide";
        EXPECT_EQ(target.at(14, 15), gfxtest::kWhite);
    }
}

TEST_F(PaneGraphicsTest, CanvasScrollMovesTheControlsItContains) {
    struct Case {
        int dx, dy, moveControls;
        int insideLeft, insideTop;
    } cases[] = {
        {5, 7, 1, 25, 27},
        {5, 7, 0, 20, 20},  // pixels only
        {0, 0, 1, 20, 20},  // nothing to do
        {-4, 0, 1, 16, 20},
    };
    for (const Case& c : cases) {
        TestWindow w(canvasWindow());
        ASSERT_NE(w.window, nullptr);
        ObjectInstance* inside = w.control("Inside");
        // The four middle arguments pass 0, 0 and kNaturalSize twice. With moveControls 1, Inside
        // moves by dx,dy: 20+5 and 20+7 give 25,27, and 20-4 gives 16. With 0 it stays at 20,20.
        canvasScroll(w.control("C"), c.dx, c.dy, 0, 0, rt::kNaturalSize, rt::kNaturalSize, c.moveControls);
        EXPECT_EQ(ctlPosGetter(inside, 0), c.insideLeft) << c.dx << "," << c.dy << "," << c.moveControls;
        EXPECT_EQ(ctlPosGetter(inside, 1), c.insideTop);
        // The pane's bounds move with the control, so its left matches Left in every case.
        EXPECT_EQ(rt::controlPaneField(inside)->bounds.left, c.insideLeft);
        EXPECT_EQ(ctlPosGetter(w.control("Outside"), 0), 150) << "outside the canvas: stays";
    }
}

}  // namespace
