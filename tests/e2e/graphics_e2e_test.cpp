// Drawing seen from outside: the runtime runs an image whose window paints
// shapes, text and a picture over a backdrop; the image reads pixels back
// through the window's Graphics, and this test copies the window's client
// area with GDI while it is on screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "image_runner.h"

namespace {

// RUNTIME_EXE and TEST_IMAGES_DIR come from the build as string macros; every path below is built
// from these two.
const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kDarkGreen = 0x008000, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// The client area of a window, copied through GDI.
class WindowCopy {
public:
    // The client rectangle always starts at 0,0, so right and bottom are the width and height. The
    // negative height in the header makes the DIB top-down, so row 0 is the top row and at() can
    // index bits_ as y * width_ + x.
    explicit WindowCopy(HWND hwnd) {
        RECT r{};
        GetClientRect(hwnd, &r);
        width_ = r.right;
        height_ = r.bottom;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(hwnd);
        memory_ = CreateCompatibleDC(screen);
        bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(memory_, bitmap_);
        BitBlt(memory_, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
        // Reading bits_ before the blit has finished could show stale memory; GdiFlush makes the
        // copy complete first.
        GdiFlush();
        ReleaseDC(hwnd, screen);
    }
    ~WindowCopy() {
        // The original bitmap is selected back before the DIB section is deleted, because a bitmap
        // still selected into a DC is not freed by DeleteObject.
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
    }
    // There is no bounds check, so callers keep x below width() and y below height(). The mask
    // drops the spare top byte.
    uint32_t at(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }
    // Counts the pixels exactly equal to ink in the half-open box [x0,x1) by [y0,y1);
    // (140,36,240,61) covers 100 x 25 = 2500 pixels.
    int inkIn(int x0, int y0, int x1, int y1, uint32_t ink) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == ink;
        return n;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    HDC memory_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

// Splits each line at its first ": ". "graphics size: 260x160" gives key "graphics size" and value
// "260x160". Lines without the separator are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> readPairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos) pairs[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return pairs;
}

TEST(GraphicsEndToEnd, PaintHandlerDrawsShapesTextAndPictureOverTheBackdrop) {
    e2e::TempFolder dir("graphics_paint");
    e2e::copyDevelopmentFiles(kImages + "/graphics_paint_image", dir.path());
    e2e::RunResult result;
    // The image runs on another thread so that this thread can capture its window while the
    // process is still alive; result is read only after join.
    std::thread runner([&] { result = e2e::runImage(kRuntime, dir.path()); });

    bool painted = false;
    // Polls for painted.txt for at most 400 x 25 ms, about 10 s.
    for (int i = 0; i < 400 && !painted; ++i) {
        painted = e2e::fileExists(dir.file("painted.txt"));
        if (!painted) Sleep(25);
    }
    HWND hwnd = painted ? FindWindowA(nullptr, "Paint Test") : nullptr;
    if (hwnd) {
        WindowCopy copy(hwnd);
        ASSERT_GE(copy.width(), 260);
        ASSERT_GE(copy.height(), 160);
        const struct {
            int x, y;
            uint32_t colour;
            const char* what;
        } expected[] = {
            {30, 40, kRed, "filled rectangle"}, {100, 50, kBlue, "filled oval"},
            {70, 101, kDarkGreen, "3-pixel line"}, {2, 2, kGreen, "backdrop, left half"},
            {12, 7, kYellow, "backdrop, right half"}, {150, 100, kGreen, "picture at its natural size"},
            {165, 107, kYellow, "picture, last pixel"},
        };
        for (const auto& e : expected)
            EXPECT_EQ(copy.at(e.x, e.y), e.colour) << e.what << " at " << e.x << "," << e.y;
        EXPECT_NE(copy.at(166, 108), kYellow) << "picture ends at 16x8";
        EXPECT_NE(copy.at(80, 30), kBlue) << "oval corner stays clear";
        EXPECT_GT(copy.inkIn(140, 36, 240, 61, 0x000000), 40) << "text above its baseline at y 60";
        EXPECT_EQ(copy.inkIn(140, 62, 240, 80, 0x000000), 0) << "no descenders in \"Hello\"";
    }
    // done.txt is written even when no window was found, so the image can end and the join below
    // returns; the assertions come after the join so a failing one never leaves a joinable thread
    // behind.
    e2e::writeFile(dir.file("done.txt"), "");
    runner.join();
    ASSERT_TRUE(painted) << "the image never painted; messages: " << result.messages;
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.messages, "");

    auto pairs = readPairs(e2e::readFile(dir.file("pixels.txt")));
    EXPECT_EQ(pairs["cursor item"], "MouseCursor");
    EXPECT_EQ(pairs["paints after refresh"], "1");
    EXPECT_EQ(pairs["graphics size"], "260x160");
    const std::pair<const char*, uint32_t> readBack[] = {
        {"30,40", kRed},   {"100,50", kBlue},    {"70,100", kDarkGreen}, {"2,2", kGreen},
        {"12,2", kYellow}, {"152,102", kGreen},  {"162,106", kYellow},
    };
    // The image writes colours as decimal, so kRed is compared as "16711680".
    for (const auto& [point, colour] : readBack) EXPECT_EQ(pairs[point], std::to_string(colour)) << point;
    EXPECT_NE(pairs["250,150"], std::to_string(kRed));
}

}  // namespace
