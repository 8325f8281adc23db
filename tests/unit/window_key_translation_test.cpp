// Key translation on real windows: Tab order with wrap-around, Ctrl+Tab,
// Return pushing the default or the focused push button, Escape pushing the
// cancel button, and the key codes panes receive.
#include <windows.h>

#include <string>

#include "ui/input_translation.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// Names of pushed buttons, appended in order; cleared before each case.
std::string pushed;

// A focusable leaf, optionally a push button that is the default or cancel one.
struct TestButton : rt::Pane {
    TestButton(rt::Pane* parent, const char* name, bool pushButton, bool isDefault = false, bool isCancel = false)
        : Pane(parent, rt::PaneBounds{0, 0, 10, 10}), name(name), pushButton(pushButton), isDefault(isDefault),
          isCancel(isCancel) {}
    bool CanTakeFocus() override { return true; }
    bool IsPushButton() override { return pushButton; }
    rt::Pane* GetDefaultButton() override { return isDefault ? this : nullptr; }
    rt::Pane* GetCancelButton() override { return isCancel ? this : nullptr; }
    void Push() override { pushed += name; }
    bool KeyDown(int key, int, int) override {
        lastKey = key;
        return false;
    }
    const char* name;
    bool pushButton, isDefault, isCancel;
    int lastKey = -1;
};

// Sets the thread's keyboard state so that translateKey sees Shift or Control held (high bit 0x80
// set); the destructor clears every key so the state does not carry into the next press.
struct KeyState {
    explicit KeyState(bool shift, bool control) {
        BYTE keys[256] = {};
        if (shift) keys[VK_SHIFT] = 0x80;
        if (control) keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
    }
    ~KeyState() {
        BYTE keys[256] = {};
        SetKeyboardState(keys);
    }
};

struct WindowKeyTranslationTest : WindowTest {
    // A is a plain focusable pane, B the default push button and C the cancel push button; the Tab
    // test expects the focus to move in the order A, B, C in which they are created.
    void SetUp() override {
        rt::Str title("Keys");
        window = new rt::WindowPane(title.get(), rt::PaneBounds{100, 100, 200, 300}, 0, true, nullptr, false, false);
        window->active = true;
        a = new TestButton(window, "A", false);
        b = new TestButton(window, "B", true, true, false);
        c = new TestButton(window, "C", true, false, true);
        pushed.clear();
    }
    void TearDown() override { window->Close(); }

    // Sends a WM_KEYDOWN for the window's handle through translateKey and returns whether it
    // consumed the key; the modifier state lasts only for this call.
    bool press(int vk, bool shift = false, bool control = false) {
        KeyState state(shift, control);
        MSG m{window->hwnd, WM_KEYDOWN, WPARAM(vk), 0, 0, {0, 0}};
        return rt::translateKey(m);
    }

    rt::WindowPane* window = nullptr;
    TestButton *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(WindowKeyTranslationTest, TabWalksFocusablePanesInOrderAndWraps) {
    struct Step {
        rt::Pane* from;
        bool shift;
        const char* to;
    };
    // Tab from C wraps to A, and Shift+Tab from A wraps back to C; every move must also be
    // recorded as the window's last focused pane.
    const Step steps[] = {{a, false, "B"}, {b, false, "C"}, {c, false, "A"}, {a, true, "C"}, {c, true, "B"}};
    for (const Step& s : steps) {
        rt::setFocusPane(s.from);
        EXPECT_TRUE(press(VK_TAB, s.shift));
        ASSERT_NE(rt::focusPane(), nullptr);
        EXPECT_STREQ(static_cast<TestButton*>(rt::focusPane())->name, s.to);
        EXPECT_EQ(window->lastFocusedPane, rt::focusPane());
    }
    rt::setFocusPane(a);
    // Ctrl+Tab is not consumed here and leaves the focus where it was.
    EXPECT_FALSE(press(VK_TAB, false, true));
    EXPECT_EQ(rt::focusPane(), a);
}

TEST_F(WindowKeyTranslationTest, ReturnAndEscapePushTheirButtons) {
    struct Case {
        rt::Pane* focus;
        int key;
        bool consumed;
        const char* pushed;
    } cases[] = {
        {a, VK_RETURN, true, "B"},   // the default button
        {c, VK_RETURN, true, "C"},   // a focused push button instead
        {a, VK_ESCAPE, true, "C"},   // the cancel button
        {a, 'X', false, ""},
    };
    for (const Case& k : cases) {
        pushed.clear();
        rt::setFocusPane(k.focus);
        EXPECT_EQ(press(k.key), k.consumed) << k.key;
        EXPECT_EQ(pushed, k.pushed) << k.key;
    }
    // With no default or cancel button and the plain pane A still focused from the last case,
    // Return and Escape go unconsumed and push nothing.
    b->isDefault = false;
    c->isCancel = false;
    pushed.clear();
    EXPECT_FALSE(press(VK_RETURN));
    EXPECT_FALSE(press(VK_ESCAPE));
    EXPECT_EQ(pushed, "");
}

TEST_F(WindowKeyTranslationTest, FocusedPaneGetsTranslatedCodes) {
    // Each row pairs a virtual key with the code the focused pane's KeyDown receives; press's
    // result is not checked here.
    const int table[][2] = {{VK_PRIOR, 11}, {VK_NEXT, 12}, {VK_END, 4}, {VK_HOME, 1},
                            {VK_UP, 30},    {VK_DOWN, 31}, {VK_LEFT, 37}, {VK_RIGHT, 39}};
    rt::setFocusPane(a);
    for (const auto& row : table) {
        press(row[0]);
        EXPECT_EQ(a->lastKey, row[1]) << row[0];
    }
}

}  // namespace
