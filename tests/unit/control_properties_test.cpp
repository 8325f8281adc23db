// Control properties on real Win32 controls: what a setter stores reads back
// through the getter and reaches the native control (captions, default and
// cancel styles, check marks, radio groups, scroll ranges, progress values),
// static text drawn by its alignment, and a Line's pane following its end points.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "object/class_table.h"
#include "ui/check_box.h"
#include "ui/control_fields.h"
#include "ui/line_pane.h"
#include "ui/popup_menu.h"
#include "ui/native_control_factories.h"
#include "ui/progress_bar.h"
#include "ui/push_button.h"
#include "ui/radio_button.h"
#include "ui/scroller.h"
#include "ui/static_text_pane.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::Str;

extern "C" {
// Builds real Win32 windows from descriptions, and checks that each setter's value reads back
// through its getter and reaches the native control. Captions, default and cancel styles, check
// marks, radio groups, scroll and progress ranges are covered. Static text and lines are painted
// into a memory bitmap, and the columns holding ink are measured. BuiltWindow owns each window and
// fetches controls by name. SetUpTestSuite registers the native controls and fills the class table
// once for the whole suite, and the table must be filled before any window is built.
void RuntimeCloseWindow(ObjectInstance* window);
void ControlVisibleSetter(ObjectInstance* control, int32_t, int32_t visible);
void ctlPosSetter(ObjectInstance* control, int32_t selector, int32_t value);
StringValue* paneStringGetter(ObjectInstance* o, int32_t offset);
int32_t paneIntGetter(ObjectInstance* o, int32_t offset);
}

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

// Indices start at 4 and name the entries that SetUpTestSuite fills from its names array. kCount
// sizes the table.
enum : int32_t {
    kPushButton = 4, kCheckBox, kRadioButton, kScrollBar, kSlider, kProgressBar, kStaticText, kLine, kPopupMenu, kCount
};

struct BuiltWindow {
    ObjectInstance* slot = nullptr;
    ObjectInstance* window = nullptr;
    // describeWindow's temporary buffer lives until the end of the full expression, so its data
    // pointer stays valid for the whole create call.
    explicit BuiltWindow(const std::vector<std::pair<int32_t, Props>>& controls) {
        window = RuntimeCreateWindow(
            describeWindow({{"Title", "Properties"}, {"Width", "400"}, {"Height", "200"}}, controls).data(), &slot);
    }
    // The window is closed only if it was made, but the unlock runs either way.
    ~BuiltWindow() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    ObjectInstance* operator[](const char* name) {
        Str k(name);
        return RuntimeControlFetch(window, k.get());
    }
};

// Gives null when the control has no pane, so checks on the handle also catch a missing pane.
HWND handleOf(ObjectInstance* control) {
    rt::Pane* pane = rt::controlPaneField(control);
    return pane ? pane->NativeHandle() : nullptr;
}
// Extra pairs are appended after the defaults. A Top given in more therefore appears as a second
// Top pair after the default one.
Props named(const char* name, Props more = {}) {
    Props p{{"Name", name}, {"Left", "10"}, {"Top", "10"}, {"Width", "120"}, {"Height", "24"}};
    p.insert(p.end(), more.begin(), more.end());
    return p;
}
std::string text(StringValue* s) {
    std::string out(rt::strView(s));
    rt::strUnlock(s);
    return out;
}
// The 64-byte buffer cuts captions longer than 63 characters.
std::string windowText(HWND h) {
    char buf[64] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

struct ControlPropertiesTest : WindowTest {
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        // Native control classes are registered before any window in the suite is made.
        rt::registerNativeControls();
        // The shared table's first entries stay as they are; the classes of these tests follow.
        rt::resetClassTable(kCount);
        rt::setClassTableEntry(kWindowClass, rt::windowClass());
        rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
        rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
        rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
        const char* names[] = {"PushButton", "CheckBox", "RadioButton", "ScrollBar", "Slider", "ProgressBar",
                               "StaticText", "Line", "PopupMenu"};
        // Subtracting kPushButton maps index 4 to names[0], PushButton, and index 12 to names[8],
        // PopupMenu.
        for (int32_t i = kPushButton; i < kCount; ++i) rt::setClassTableEntry(i, rt::builtInClass(names[i - kPushButton]));
    }
};

TEST_F(ControlPropertiesTest, PushButtonCaptionDefaultAndCancelReachTheButton) {
    BuiltWindow w({{kPushButton, named("OK", {{"Caption", "OK"}, {"Default", "True"}})},
                   {kPushButton, named("Stop", {{"Caption", "Stop"}, {"Top", "50"}})}});
    ObjectInstance* ok = w["OK"];
    ObjectInstance* stop = w["Stop"];
    ASSERT_TRUE(ok && stop);
    ASSERT_TRUE(handleOf(ok) && handleOf(stop));
    // The low four style bits hold the button type, so BS_DEFPUSHBUTTON there marks the default
    // button.
    auto isDefault = [](ObjectInstance* b) { return (GetWindowLongA(handleOf(b), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON; };
    EXPECT_EQ(windowText(handleOf(ok)), "OK");
    EXPECT_EQ(pushButtonDefaultGetter(ok, 0), 1);
    // A button made with Default set shows the default style from the start.
    EXPECT_TRUE(isDefault(ok));
    EXPECT_FALSE(isDefault(stop));

    Str caption("Go on");
    pushButtonTitleSetter(stop, 0, caption.get());
    EXPECT_EQ(text(pushButtonTitleGetter(stop, 0)), "Go on");
    EXPECT_EQ(windowText(handleOf(stop)), "Go on");

    // Setting Default shows the default style; moving it moves the style.
    pushButtonDefaultSetter(ok, 0, 1);
    EXPECT_TRUE(isDefault(ok));
    EXPECT_FALSE(isDefault(stop));
    // ok is cleared before stop is set, and then only stop shows the default style.
    pushButtonDefaultSetter(ok, 0, 0);
    pushButtonDefaultSetter(stop, 0, 1);
    EXPECT_EQ(pushButtonDefaultGetter(ok, 0), 0);
    EXPECT_EQ(pushButtonDefaultGetter(stop, 0), 1);
    EXPECT_FALSE(isDefault(ok));
    EXPECT_TRUE(isDefault(stop));

    // Setting Cancel makes the pane report itself as the cancel button, and clearing it leaves
    // null.
    pushButtonCancelSetter(ok, 0, 1);
    EXPECT_EQ(pushButtonCancelGetter(ok, 0), 1);
    EXPECT_EQ(rt::controlPaneField(ok)->GetCancelButton(), rt::controlPaneField(ok));
    pushButtonCancelSetter(ok, 0, 0);
    EXPECT_EQ(rt::controlPaneField(ok)->GetCancelButton(), nullptr);
}

TEST_F(ControlPropertiesTest, CheckBoxValueReachesTheCheckMark) {
    BuiltWindow w({{kCheckBox, named("Box", {{"Caption", "Box"}, {"Value", "True"}})}});
    ObjectInstance* box = w["Box"];
    ASSERT_TRUE(box);
    EXPECT_EQ(SendMessageA(handleOf(box), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The loop turns the mark off, then on, then off again, so each transition is checked against
    // the native check state.
    for (int value : {0, 1, 0}) {
        checkBoxValueSetter(box, 0, value);
        EXPECT_EQ(checkBoxValueGetter(box, 0), value);
        EXPECT_EQ(SendMessageA(handleOf(box), BM_GETCHECK, 0, 0), value ? BST_CHECKED : BST_UNCHECKED);
    }
}

TEST_F(ControlPropertiesTest, CheckingARadioButtonUnchecksTheRestOfItsGroup) {
    BuiltWindow w({{kRadioButton, named("A", {{"Value", "True"}})},
                   {kRadioButton, named("B", {{"Top", "40"}})},
                   {kRadioButton, named("C", {{"Top", "70"}})}});
    ObjectInstance* radios[] = {w["A"], w["B"], w["C"]};
    // Choosing 1, then 2, then 0 moves the check away from the previously checked button on every
    // pass. Exactly one of the three must be checked each time.
    for (int chosen : {1, 2, 0}) {
        radioValueSetter(radios[chosen], 0, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(radioValueGetter(radios[i], 0), i == chosen) << "chosen " << chosen << ", button " << i;
            EXPECT_EQ(SendMessageA(handleOf(radios[i]), BM_GETCHECK, 0, 0), i == chosen ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

TEST_F(ControlPropertiesTest, ScrollerRangeAndValueReachTheScrollBar) {
    struct Case {
        int32_t cls, minimum, maximum, value;
        bool enabled;
    } cases[] = {
        {kScrollBar, 0, 10, 4, true},
        {kScrollBar, -5, 5, -5, true},
        {kSlider, 0, 0, 0, false},  // an empty range disables the control
        {kSlider, 3, 100, 99, true},
    };
    // The description's values reach the control as it is made.
    {
        // The description's 1..10 range and value 5 are already set when the control is created.
        BuiltWindow w({{kScrollBar, named("S", {{"Minimum", "1"}, {"Maximum", "10"}, {"Value", "5"}})}});
        EXPECT_EQ(scrollerPropGetter(w["S"], rt::kScrollerValue), 5);
        EXPECT_EQ(GetScrollPos(handleOf(w["S"]), SB_CTL), 5);
    }
    for (const Case& c : cases) {
        // Each case starts from Maximum 50 and sets minimum, maximum and value in that order. The
        // -5..5 case checks a negative minimum and a value at the bottom edge.
        BuiltWindow w({{c.cls, named("S", {{"Maximum", "50"}})}});
        ObjectInstance* s = w["S"];
        ASSERT_TRUE(s);
        scrollerPropSetter(s, rt::kScrollerMinimum, c.minimum);
        scrollerPropSetter(s, rt::kScrollerMaximum, c.maximum);
        scrollerPropSetter(s, rt::kScrollerValue, c.value);
        EXPECT_EQ(scrollerPropGetter(s, rt::kScrollerMinimum), c.minimum);
        EXPECT_EQ(scrollerPropGetter(s, rt::kScrollerMaximum), c.maximum);
        EXPECT_EQ(scrollerPropGetter(s, rt::kScrollerValue), c.value);
        // cbSize and fMask are set, so GetScrollInfo fills only the range and the position.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS};
        ASSERT_TRUE(GetScrollInfo(handleOf(s), SB_CTL, &info));
        EXPECT_EQ(info.nMin, c.minimum);
        EXPECT_EQ(info.nMax, c.maximum);
        EXPECT_EQ(info.nPos, c.value);
        EXPECT_EQ(IsWindowEnabled(handleOf(s)) != 0, c.enabled) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(ControlPropertiesTest, ProgressValueAndMaximumReachTheBar) {
    BuiltWindow w({{kProgressBar, named("P", {{"Maximum", "200"}, {"Value", "50"}})}});
    ObjectInstance* p = w["P"];
    ASSERT_TRUE(p);
    HWND h = handleOf(p);
    EXPECT_EQ(SendMessageA(h, PBM_GETRANGE, FALSE, 0), 200);
    EXPECT_EQ(SendMessageA(h, PBM_GETPOS, 0, 0), 50);
    struct Case {
        int32_t maximum, value, nativeMaximum;
    } cases[] = {{100, 30, 100}, {1000, 999, 1000}, {70000, 100, 70000 & 0xFFFF}};
    for (const Case& c : cases) {
        progressMaximumSetter(p, 0, c.maximum);
        progressValueSetter(p, 0, c.value);
        EXPECT_EQ(progressMaximumGetter(p, 0), c.maximum);
        EXPECT_EQ(progressValueGetter(p, 0), c.value);
        // The range travels in 16 bits.
        EXPECT_EQ(SendMessageA(h, PBM_GETRANGE, FALSE, 0), c.nativeMaximum);
    }
}

// Paints a drawn pane into a white bitmap the size of its window and answers
// the leftmost and rightmost columns holding a dark pixel (-1 when none).
std::pair<int, int> inkColumns(rt::Pane* pane, int width, int height) {
    HDC screen = GetDC(nullptr);
    // The memory DC and bitmap are made compatible with the screen, and the screen DC is released
    // once they exist.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The pane's dc is swapped for the bitmap's DC only while drawing and is then restored.
    HDC saved = pane->dc;
    pane->dc = dc;
    pane->DrawContent(nullptr);
    pane->dc = saved;
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if ((GetPixel(dc, x, y) & 0xFF) < 0x80) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    // The original bitmap is selected back before the bitmap and DC are deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return {first, last};
}

TEST_F(ControlPropertiesTest, StaticTextCaptionAndAlignmentAreDrawn) {
    BuiltWindow w({{kStaticText, named("T", {{"Left", "20"}, {"Width", "300"}, {"Text", "x"}})}});
    ObjectInstance* t = w["T"];
    ASSERT_TRUE(t);
    namespace L = rt::layout::staticText;
    Str caption("Wide");
    staticCaptionSetter(t, L::Text, caption.get());
    EXPECT_EQ(text(paneStringGetter(t, L::Text)), "Wide");
    struct Case {
        int align;
        int inkFrom, inkTo;  // where the text must start and end
    } cases[] = {{0, 20, 120}, {1, 120, 220}, {2, 220, 320}};
    for (const Case& c : cases) {
        staticTextAlignSetter(t, L::TextAlign, c.align);
        EXPECT_EQ(paneIntGetter(t, L::TextAlign), c.align);
        // The 400-pixel bitmap is wider than the pane's right edge at 320. The expected columns
        // count from the window's left, including the pane's Left of 20.
        auto [first, last] = inkColumns(rt::controlPaneField(t), 400, 60);
        EXPECT_GE(first, c.inkFrom) << "align " << c.align;
        EXPECT_LE(last, c.inkTo) << "align " << c.align;
    }
}

TEST_F(ControlPropertiesTest, LinePaneFollowsItsEndPoints) {
    BuiltWindow w({{kLine, {{"Name", "L"}, {"X1", "50"}, {"Y1", "40"}, {"X2", "10"}, {"Y2", "20"}, {"BorderWidth", "1"}}}});
    ObjectInstance* line = w["L"];
    ASSERT_TRUE(line);
    rt::Pane* pane = rt::controlPaneField(line);
    ASSERT_NE(pane, nullptr);
    namespace L = rt::layout::line;
    // End points (50,40) and (10,20) with width 1 give a top of 20 and a left of 10. The bottom is
    // 40+1 and the right is 50+1, so the native window is 41 wide and 21 high.
    EXPECT_EQ(pane->bounds, (rt::PaneBounds{20, 10, 41, 51}));
    RECT r;
    GetWindowRect(pane->hwnd, &r);
    EXPECT_EQ(r.right - r.left, 41);
    EXPECT_EQ(r.bottom - r.top, 21);

    // Moving X2 to 90 makes X1's 50 the leftmost point, so the bounds become 50 to 91 across.
    linePosSetter(line, L::X2, 90);
    EXPECT_EQ(paneIntGetter(line, L::X2), 90);
    EXPECT_EQ(pane->bounds, (rt::PaneBounds{20, 50, 41, 91}));

    // Moving the pane moves both end points.
    pane->SetBounds(rt::PaneBounds{25, 60, 46, 101}, true);
    // The new bounds shift the pane 5 down and 10 right. X1 goes from 50 to 60, Y1 from 40 to 45,
    // X2 from 90 to 100 and Y2 from 20 to 25.
    EXPECT_EQ(paneIntGetter(line, L::X1), 60);
    EXPECT_EQ(paneIntGetter(line, L::Y1), 45);
    EXPECT_EQ(paneIntGetter(line, L::X2), 100);
    EXPECT_EQ(paneIntGetter(line, L::Y2), 25);

    // Hiding through the control's Visible setter must hide the native window, and showing it
    // again must set the pane's Shown state.
    ControlVisibleSetter(line, 0, 0);
    EXPECT_FALSE(IsWindowVisible(pane->hwnd));
    ControlVisibleSetter(line, 0, 1);
    EXPECT_TRUE(pane->Shown());
}

TEST_F(ControlPropertiesTest, LineIsDrawnWithItsColourAndWidth) {
    BuiltWindow w({{kLine, {{"Name", "L"}, {"X1", "10"}, {"Y1", "30"}, {"X2", "90"}, {"Y2", "30"},
                            {"BorderWidth", "4"}, {"LineColor", "255"}}}});
    rt::Pane* pane = rt::controlPaneField(w["L"]);
    ASSERT_NE(pane, nullptr);
    // A blue line: blue is kept, red and green are dark; inkColumns reads the red byte.
    auto [first, last] = inkColumns(pane, 120, 60);
    // The line runs from x 10 to x 90 with width 4. The ink may reach a few columns past each end,
    // but it must span more than 70 columns.
    EXPECT_GE(first, 6);
    EXPECT_LE(last, 92);
    EXPECT_GT(last - first, 70);
}

// A pop-up's row tags are references the pop-up holds: closing its window
// gives them back.
TEST_F(ControlPropertiesTest, ClosingThePopupsWindowReleasesItsRowTags) {
    // The tag starts with the single reference held by this test.
    ObjectInstance* tag = rt::newObject(rt::builtInClass("Control"));
    {
        BuiltWindow w({{kPopupMenu, named("Pick")}});
        ObjectInstance* pick = w["Pick"];
        ASSERT_TRUE(pick && handleOf(pick));
        Str row("one");
        RuntimePopupAddRow(pick, row.get());
        RuntimePopupAddRow(pick, row.get());
        // Each row tag adds one reference, which brings the count from 1 to 3.
        RuntimePopupSetRowTag(pick, 0, tag);
        RuntimePopupSetRowTag(pick, 1, tag);
        EXPECT_EQ(tag->refCount, 3);
    }
    // Closing the window returns both row references, and the test then drops its own.
    EXPECT_EQ(tag->refCount, 1);
    rt::unlockObject(tag);
}

}  // namespace
