// Panes under real use: a pane destroyed while a guard holds it is torn down
// at once (its native window, its place in the tree) and freed only when the
// last guard goes; a lost mouse capture ends the drag.
#include <windows.h>

#include "ui/pane.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;

extern "C" void RuntimeCloseWindow(ObjectInstance* window);

namespace {

struct PaneLifetimeTest : WindowTest {
    ObjectInstance* slot = nullptr;
    ObjectInstance* window = nullptr;
    void SetUp() override {
        window = RuntimeCreateWindow(describeWindow({{"Title", "Lifetime"}}, {}).data(), &slot);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    rt::WindowPane* pane() { return rt::windowPaneField(window); }
};

TEST_F(PaneLifetimeTest, AGuardedWindowIsTornDownAtOnceAndFreedAfterItsGuard) {
    rt::WindowPane* w = pane();
    ASSERT_NE(w, nullptr);
    HWND handle = w->hwnd;
    {
        rt::PaneGuard outer(w);
        rt::PaneGuard inner(w);
        RuntimeCloseWindow(window);
        // Torn down: the object has no pane, the native window is gone, and
        // the guards see that the pane no longer lives.
        EXPECT_EQ(rt::windowPaneField(window), nullptr);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_FALSE(inner);
        EXPECT_FALSE(outer);
        // The memory is still the pane's: code that ran a handler may ask.
        EXPECT_FALSE(w->Alive());
        EXPECT_EQ(rt::windowPaneOf(handle), nullptr);
        for (rt::WindowPane* listed = rt::firstWindow(); listed; listed = listed->nextWindow) EXPECT_NE(listed, w);
    }
}

TEST_F(PaneLifetimeTest, ALostMouseCaptureEndsTheDrag) {
    rt::WindowPane* w = pane();
    ASSERT_NE(w, nullptr);
    rt::setMouseCapturePane(w);
    ASSERT_EQ(rt::mouseCapturePane(), w);
    // Another window takes the mouse: WM_CAPTURECHANGED reaches ours.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetCapture(other);
    EXPECT_EQ(rt::mouseCapturePane(), nullptr);
    ReleaseCapture();
    DestroyWindow(other);
    // Taking the capture again from a window of the runtime keeps it.
    rt::setMouseCapturePane(w);
    EXPECT_EQ(rt::mouseCapturePane(), w);
    rt::setMouseCapturePane(nullptr);
    EXPECT_EQ(rt::mouseCapturePane(), nullptr);
}

}  // namespace
