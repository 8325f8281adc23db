// Plug-in controls on real windows: the pane the "Gauge" of the test plug-in
// gets, its behaviour table driven by painting, clicks and closing, and the
// routines plug-ins call on their controls.
#include <windows.h>

#include <cstring>

#include "object/field_accessors.h"
#include "plugin_test_support.h"
#include "plugins/automatic_accessors.h"
#include "plugins/callback_entry_points.h"
#include "ui/control_factory.h"
#include "ui/plugin_pane.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

extern "C" {
void RuntimeCloseWindow(ObjectInstance*);
void RuntimeShowWindow(ObjectInstance*);
ObjectInstance* RuntimeControlFetch(ObjectInstance*, StringValue*);
ObjectInstance* windowGraphicsGetter(ObjectInstance*, int32_t);
int32_t graphicsPixelGetter(ObjectInstance*, int32_t, int32_t);
void RuntimeGraphicsFillRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void graphicsForeColorSetter(ObjectInstance*, int32_t, int32_t);
void GetControlBounds(ObjectInstance*, int16_t*);
int32_t GetControlVisible(ObjectInstance*);
void SetControlVisible(ObjectInstance*, int32_t);
ObjectInstance* MORXGetControlGraphics(ObjectInstance*);
void MORXInvalidateControl(ObjectInstance*);
void MORXInvalidateControlRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
HDC MORXGraphicsDC(ObjectInstance*);
void MORXSetSpecialBackground(ObjectInstance*, uint32_t*);
ObjectInstance* getControlWindow(ObjectInstance*);
HWND GetControlHWND(ObjectInstance*);
}

namespace {

using plugtest::pluginData;
using wintest::kRectControlClass;
using wintest::kWindowClass;
// The Gauge's index in the class table that SetUp fills and the window descriptions refer to.
constexpr int32_t kGaugeClass = 4;

using Props = std::vector<std::pair<std::string, std::string>>;
// Properties in description form, numbers as decimal strings.
Props at(const char* name, int left, int top, int width, int height) {
    return {{"Name", name},
            {"Left", std::to_string(left)},
            {"Top", std::to_string(top)},
            {"Width", std::to_string(width)},
            {"Height", std::to_string(height)}};
}

struct TestWindow {
    ObjectInstance* slot = nullptr;
    ObjectInstance* window = nullptr;
    TestWindow(const std::vector<std::pair<int32_t, Props>>& controls, bool show = false) {
        auto d = wintest::describeWindow({{"Title", "Gauges"}, {"Width", "200"}, {"Height", "120"}}, controls);
        window = RuntimeCreateWindow(d.data(), &slot);
        if (window && show) RuntimeShowWindow(window);
    }
    ~TestWindow() { close(); }
    // The window is nulled after closing, so the destructor's second call after an explicit close
    // does no more.
    void close() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
        window = nullptr;
    }
    // Looks up a control of the window by its Name property.
    ObjectInstance* operator[](const char* key) {
        rt::Str k(key);
        return RuntimeControlFetch(window, k.get());
    }
    HWND hwnd() { return rt::windowPaneField(window)->hwnd; }
};

// A pane that answers a background colour, for the colour behind a control.
class ColouredPane : public rt::Pane {
public:
    ColouredPane(rt::Pane* parent, const rt::PaneBounds& b, COLORREF c) : Pane(parent, b), colour_(c) {}
    // Returning true tells the caller that this pane supplies the colour.
    bool GetBackgroundColour(COLORREF& c) override {
        c = colour_;
        return true;
    }

private:
    COLORREF colour_;
};

bool hasUpdate(HWND h) {
    RECT r;
    // FALSE asks for the update rectangle without erasing it; nonzero means a region is waiting to
    // be painted.
    return GetUpdateRect(h, &r, FALSE) != 0;
}

// A reference into the plug-in's own data, so each read gives the current count.
int& counter(const char* name) { return *pluginData<int>("widgets_plugin", name); }

struct PluginControlPaneTest : wintest::WindowTest {
    static void SetUpTestSuite() {
        wintest::WindowTest::SetUpTestSuite();
        plugtest::ensureTestPluginsLoaded();
    }
    // Other suites replace the class table: the descriptions here need theirs.
    void SetUp() override {
        // The table is rebuilt before each test with the indices the descriptions use; the assert
        // confirms the plug-in registered its Gauge.
        rt::resetClassTable(5);
        rt::setClassTableEntry(kWindowClass, rt::windowClass());
        rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
        rt::setClassTableEntry(kGaugeClass, rt::pluginHooks().findControlClass("Gauge"));
        ASSERT_NE(rt::classAt(kGaugeClass), nullptr);
    }
};

TEST_F(PluginControlPaneTest, GaugeGetsAPaneThatDrivesItsBehaviourTable) {
    // Counts are taken first and checked relative to these, since other tests in this process also
    // open gauges.
    int opened = counter("gaugePanesOpened"), closed = counter("gaugePanesClosed");
    int draws = counter("gaugeDraws"), ups = counter("gaugeMouseUps");
    TestWindow w({{kGaugeClass, at("Meter", 20, 30, 40, 20)}}, /*show=*/true);
    ObjectInstance* meter = w["Meter"];
    ASSERT_NE(meter, nullptr);
    auto* pane = dynamic_cast<rt::PluginPane*>(rt::controlPaneField(meter));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->hwnd, nullptr);

    // Opened once, and the plug-in saw its own bounds, handle and window.
    EXPECT_EQ(counter("gaugePanesOpened"), opened + 1);
    const int16_t* seen = pluginData<int16_t>("widgets_plugin", "gaugeOpenedBounds");
    // Left 20, Top 30, Width 40 and Height 20 reach the plug-in as top, left, bottom, right: 30,
    // 20, 50, 60.
    const int16_t expected[4] = {30, 20, 50, 60};
    EXPECT_EQ(std::memcmp(seen, expected, sizeof expected), 0);
    EXPECT_EQ(*pluginData<HWND>("widgets_plugin", "gaugeOpenedHWND"), pane->hwnd);
    EXPECT_EQ(*pluginData<ObjectInstance*>("widgets_plugin", "gaugeOpenedWindow"), w.window);

    // Painting calls the draw entry with a Graphics on the control: its red
    // fill covers the control and stops at its edges.
    InvalidateRect(pane->hwnd, nullptr, TRUE);
    // UpdateWindow paints at once instead of waiting for the message loop, so the draw count can
    // be checked right after.
    UpdateWindow(pane->hwnd);
    EXPECT_GT(counter("gaugeDraws"), draws);
    EXPECT_EQ(counter("gaugeDrewWithDC"), 1);
    rt::ObjRef g = rt::ObjRef::adopt(windowGraphicsGetter(w.window, 0));
    // The control covers window x 20 to 59 and y 30 to 49: (21, 31) and (58, 48) lie inside, x 61
    // and y 51 just outside.
    EXPECT_EQ(graphicsPixelGetter(g.get(), 21, 31), 0xFF0000);
    EXPECT_EQ(graphicsPixelGetter(g.get(), 58, 48), 0xFF0000);
    EXPECT_NE(graphicsPixelGetter(g.get(), 61, 31), 0xFF0000);
    EXPECT_NE(graphicsPixelGetter(g.get(), 21, 51), 0xFF0000);

    // A click reaches the plug-in in the control's coordinates; claiming it
    // tracks the mouse until the button is released.
    SendMessageA(pane->hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 6));
    const int* down = pluginData<int>("widgets_plugin", "gaugeMouseDown");
    EXPECT_EQ(down[0], 5);
    EXPECT_EQ(down[1], 6);
    EXPECT_EQ(down[2], rt::kModifierShift);
    EXPECT_EQ(rt::mouseCapturePane(), pane);
    SendMessageA(pane->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    EXPECT_EQ(counter("gaugeMouseUps"), ups + 1);
    EXPECT_EQ(rt::mouseCapturePane(), nullptr);

    EXPECT_TRUE(pane->CanTakeFocus()) << "the Gauge's flags let it take the focus";
    // Closing the window closes the pane, which the plug-in counts.
    w.close();
    EXPECT_EQ(counter("gaugePanesClosed"), closed + 1);
}

TEST_F(PluginControlPaneTest, ControlRoutinesAnswerFromTheControlAndItsPane) {
    // Shown: hidden windows keep no update region to check.
    TestWindow w({{kGaugeClass, at("Meter", 20, 30, 40, 20)}, {kRectControlClass, at("Plain", 100, 10, 30, 30)}},
                 /*show=*/true);
    ObjectInstance* meter = w["Meter"];
    ObjectInstance* plain = w["Plain"];
    ASSERT_TRUE(meter && plain);
    rt::Pane* meterPane = rt::controlPaneField(meter);
    ASSERT_NE(meterPane, nullptr);

    // The sevens show whether a call wrote into the array.
    int16_t bounds[4] = {7, 7, 7, 7};
    GetControlBounds(nullptr, bounds);
    GetControlBounds(plain, nullptr);
    EXPECT_EQ(bounds[0], 7) << "null arguments leave the rectangle alone";
    GetControlBounds(plain, bounds);
    // Left 100, Top 10, Width 30 and Height 30 give top 10, left 100, bottom 40, right 130.
    const int16_t plainBounds[4] = {10, 100, 40, 130};
    EXPECT_EQ(std::memcmp(bounds, plainBounds, sizeof bounds), 0);

    // The control's own handle, else its window's.
    EXPECT_EQ(GetControlHWND(meter), meterPane->hwnd);
    // The plain control has no native handle of its own, so the window's comes back.
    EXPECT_EQ(GetControlHWND(plain), w.hwnd());
    EXPECT_EQ(GetControlHWND(nullptr), nullptr);

    // getControlWindow adds a reference to the window, which the test releases right after.
    int before = w.window->refCount;
    ObjectInstance* owner = getControlWindow(plain);
    EXPECT_EQ(owner, w.window);
    EXPECT_EQ(w.window->refCount, before + 1) << "the caller owns one reference";
    rt::unlockObject(owner);

    EXPECT_EQ(GetControlVisible(meter), 1);
    SetControlVisible(meter, 0);
    EXPECT_EQ(GetControlVisible(meter), 0);
    EXPECT_FALSE(meterPane->Shown());
    SetControlVisible(meter, 1);
    EXPECT_TRUE(meterPane->Shown());

    // Invalidation reaches the control's native handle, or its rectangle of
    // the window for a pane drawn by the window.
    struct Case {
        const char* name;
        ObjectInstance* control;
        HWND handle;
        void (*invalidate)(ObjectInstance*);
    } cases[] = {
        {"meter", meter, meterPane->hwnd, [](ObjectInstance* c) { MORXInvalidateControl(c); }},
        {"meter rect", meter, meterPane->hwnd, [](ObjectInstance* c) { MORXInvalidateControlRect(c, 1, 1, 5, 5); }},
        {"plain", plain, w.hwnd(), [](ObjectInstance* c) { MORXInvalidateControl(c); }},
        {"plain rect", plain, w.hwnd(), [](ObjectInstance* c) { MORXInvalidateControlRect(c, 0, 0, 4, 4); }},
        {"int setter", meter, meterPane->hwnd, [](ObjectInstance* c) { intInvalidateSetter(c, 4, 55); }},
        {"bool setter", meter, meterPane->hwnd, [](ObjectInstance* c) { boolInvalidateSetter(c, 8, 2); }},
        {"string setter", meter, meterPane->hwnd,
         [](ObjectInstance* c) { stringInvalidateSetter(c, 12, rt::Str("dial").get()); }},
    };
    for (const Case& c : cases) {
        // Both handles are validated before each case, so any update region found afterwards comes
        // from that case alone.
        ValidateRect(w.hwnd(), nullptr);
        ValidateRect(meterPane->hwnd, nullptr);
        c.invalidate(c.control);
        EXPECT_TRUE(hasUpdate(c.handle)) << c.name;
    }
    // Each setter's value is read back from the field it wrote; the bool setter stores 2 as 1.
    EXPECT_EQ(rt::fieldAt<int32_t>(meter, 96), 55);
    EXPECT_EQ(rt::fieldAt<uint8_t>(meter, 100), 1);
    EXPECT_EQ(rt::Str::adopt(rt::fieldAt<StringValue*>(meter, 104)).view(), "dial");
    // The field is cleared because the Str above adopted and released its reference.
    rt::fieldAt<StringValue*>(meter, 104) = nullptr;  // adopted above
    ValidateRect(w.hwnd(), nullptr);
    // The rectangle from 50 to 60 lies outside the 30 by 30 control, so the window gets no update
    // region.
    MORXInvalidateControlRect(plain, 50, 50, 60, 60);  // outside the control
    EXPECT_FALSE(hasUpdate(w.hwnd()));
    MORXInvalidateControl(nullptr);
    intInvalidateSetter(nullptr, 4, 1);
}

TEST_F(PluginControlPaneTest, ControlGraphicsDrawsFromTheControlsTopLeft) {
    TestWindow w({{kGaugeClass, at("Meter", 20, 30, 40, 20)}}, /*show=*/true);
    ObjectInstance* meter = w["Meter"];
    ASSERT_NE(meter, nullptr);
    rt::ObjRef g = rt::ObjRef::adopt(MORXGetControlGraphics(meter));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_NE(MORXGraphicsDC(g.get()), nullptr);
    graphicsForeColorSetter(g.get(), 0, 0x00FF00);
    // The control's Graphics has its origin at the control's top left, so a fill at (0, 0) lands
    // at window (20, 30).
    RuntimeGraphicsFillRect(g.get(), 0, 0, 3, 3);
    rt::ObjRef wg = rt::ObjRef::adopt(windowGraphicsGetter(w.window, 0));
    EXPECT_EQ(graphicsPixelGetter(wg.get(), 21, 31), 0x00FF00);
    EXPECT_EQ(MORXGraphicsDC(nullptr), nullptr);

    // A Gauge made outside any window has no pane, so it gets no Graphics.
    rt::ObjRef loose = rt::ObjRef::adopt(PluginNewInstance("Gauge"));
    EXPECT_EQ(MORXGetControlGraphics(loose.get()), nullptr) << "no pane yet";
    EXPECT_EQ(MORXGetControlGraphics(nullptr), nullptr);
}

TEST_F(PluginControlPaneTest, BackgroundBehindAControlComesFromTheLastPaneEnclosingIt) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Fields run top, left, bottom, right, matching a gauge at Left 20, Top 30, 40 wide and 20
    // high.
    const rt::PaneBounds gaugeAt{30, 20, 50, 60};
    struct Backdrop {
        rt::PaneBounds bounds;
        COLORREF colour;
        bool shown;
    };
    struct Case {
        const char* name;
        std::vector<Backdrop> behind;
        COLORREF expected;
    } cases[] = {
        {"none", {}, face},
        {"enclosing", {{{0, 0, 100, 100}, RGB(1, 2, 3), true}}, RGB(1, 2, 3)},
        {"last wins", {{{0, 0, 100, 100}, RGB(1, 2, 3), true}, {{10, 10, 60, 90}, RGB(4, 5, 6), true}}, RGB(4, 5, 6)},
        {"hidden", {{{0, 0, 100, 100}, RGB(1, 2, 3), false}}, face},
        {"overlapping only", {{{40, 0, 100, 100}, RGB(1, 2, 3), true}}, face},
        {"same rectangle", {{gaugeAt, RGB(1, 2, 3), true}}, face},
    };
    for (const Case& c : cases) {
        TestWindow w({});
        rt::WindowPane* top = rt::windowPaneField(w.window);
        for (const Backdrop& b : c.behind) {
            // Panes are added to the top pane in list order, which decides which enclosing pane is
            // last.
            auto* p = new ColouredPane(top, b.bounds, b.colour);
            p->visible = b.shown;
        }
        rt::ObjRef gauge = rt::ObjRef::adopt(PluginNewInstance("Gauge"));
        uint32_t colour = 0;
        MORXSetSpecialBackground(gauge.get(), &colour);
        // Without a pane the answer is white.
        EXPECT_EQ(colour, 0xFFFFFFu) << "no pane yet";

        namespace L = rt::layout::controlObject;
        rt::fieldAt<int32_t>(gauge.get(), L::Left) = gaugeAt.left;
        rt::fieldAt<int32_t>(gauge.get(), L::Top) = gaugeAt.top;
        rt::fieldAt<int32_t>(gauge.get(), L::Width) = gaugeAt.width();
        rt::fieldAt<int32_t>(gauge.get(), L::Height) = gaugeAt.height();
        // The window pane is set on the gauge before its pane is created under it.
        rt::controlWindowPaneField(gauge.get()) = top;
        rt::Pane* pane = rt::createControlPane(gauge.get(), top);
        ASSERT_NE(dynamic_cast<rt::PluginPane*>(pane), nullptr) << c.name;
        MORXSetSpecialBackground(gauge.get(), &colour);
        EXPECT_EQ(colour, c.expected) << c.name;

        // The pane is closed and both links cleared before the gauge's reference goes at the end
        // of the iteration, so the gauge holds no pointer to the closed pane.
        pane->Close();
        rt::controlPaneField(gauge.get()) = nullptr;
        rt::controlWindowPaneField(gauge.get()) = nullptr;
    }
    // Null arguments must simply return.
    MORXSetSpecialBackground(nullptr, nullptr);
}

}  // namespace
