// A window's BackColor: erasing paints it (red from bits 16 to 23 of the
// colour integer) and buttons stand on it; without HasBackColor the button
// face shows.
#include <windows.h>

#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;

extern "C" {
void RuntimeCloseWindow(ObjectInstance* window);
void windowBackColorSetter(ObjectInstance* window, int32_t, int32_t colour);
void windowHasBackColorSetter(ObjectInstance* window, int32_t, int32_t has);
}

namespace {

// The colour WM_ERASEBKGND leaves in the window's client area.
COLORREF erasedColour(HWND window) {
    // A 32-bit bitmap keeps every colour exactly.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    COLORREF c = GetPixel(dc, 2, 2);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return c;
}

struct WindowBackgroundTest : WindowTest {};

TEST_F(WindowBackgroundTest, ErasingPaintsTheBackColor) {
    struct Case {
        const char* hasBackColor;
        const char* backColor;
        COLORREF expected;
    } cases[] = {
        {"True", "14477040", RGB(0xDC, 0xE6, 0xF0)},  // &hDCE6F0
        {"True", "255", RGB(0, 0, 0xFF)},
        {"False", "255", GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        ObjectInstance* slot = nullptr;
        ObjectInstance* w = RuntimeCreateWindow(
            describeWindow({{"Title", "Back"}, {"Width", "60"}, {"Height", "40"}, {"HasBackColor", c.hasBackColor},
                            {"BackColor", c.backColor}},
                           {})
                .data(),
            &slot);
        ASSERT_NE(w, nullptr);
        HWND h = rt::windowPaneField(w)->hwnd;
        EXPECT_EQ(erasedColour(h), c.expected) << c.hasBackColor << " " << c.backColor;
        // A check box (a "Button") stands on the same colour.
        HWND box = CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_CHECKBOX, 0, 0, 20, 20, h, nullptr, nullptr, nullptr);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(h, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(box)));
        LOGBRUSH lb{};
        if (brush) GetObjectA(brush, sizeof lb, &lb);
        EXPECT_EQ(lb.lbColor, c.expected);
        DestroyWindow(box);
        // Set while open: the new colour shows, and turning HasBackColor off
        // brings the button face back.
        windowHasBackColorSetter(w, 0, 1);
        windowBackColorSetter(w, 0, 0x00FF00);
        EXPECT_EQ(erasedColour(h), RGB(0, 0xFF, 0));
        windowHasBackColorSetter(w, 0, 0);
        EXPECT_EQ(erasedColour(h), GetSysColor(COLOR_BTNFACE));
        RuntimeCloseWindow(w);
        rt::unlockObject(w);
    }
}

}  // namespace
