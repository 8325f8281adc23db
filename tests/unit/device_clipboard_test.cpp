// Clipboard objects on the real Windows clipboard: text and Mac data written
// and read back, availability, emptying before the first write only, and the
// text as the X side of the display sees it.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "device_test_support.h"
#include "io/clipboard_entry_points.h"
#include "object/object.h"
#include "ui/picture_object.h"
#include "object/builtin_layouts.h"

using namespace devtest;

namespace {

struct DeviceClipboardTest : ::testing::Test {
    static void SetUpTestSuite() { ensureRuntime(); }
    ObjectInstance* make() { return rt::newObject(rt::builtInClass("Clipboard")); }
    // Replaces the clipboard's contents through an object of its own.
    void put(const char* text) {
        ObjectInstance* c = make();
        clipboardSetText(c, rt::Str(text).get());
        rt::unlockObject(c);  // the destructor closes the clipboard
    }
};

// Runs xclip on the Linux side of Wine; its output goes through a file, since
// a Unix program does not inherit Windows pipes. Empty when it cannot run.
std::string xClipboardText() {
    std::string unixPath = "/tmp/xclip_" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::string windowsPath = "Z:" + unixPath;
    DeleteFileA(windowsPath.c_str());
    std::string command = "/bin/sh -c \"xclip -selection clipboard -o > " + unixPath + ".part && mv " + unixPath +
                          ".part " + unixPath + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
        std::ifstream in(windowsPath, std::ios::binary);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        DeleteFileA(windowsPath.c_str());
        return text.str();
    }
    return {};
}

TEST_F(DeviceClipboardTest, TextWrittenIsReadBackHereAndOnTheXSide) {
    put("Bonjour, clipboard");
    ObjectInstance* c = make();
    EXPECT_TRUE(clipboardTextAvailable(c));
    EXPECT_EQ(take(clipboardTextGetter(c, 0)), "Bonjour, clipboard");
    clipboardClose(c);
    rt::unlockObject(c);

    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: the X side of the clipboard is not there";
    EXPECT_EQ(xClipboardText(), "Bonjour, clipboard") << "xclip -selection clipboard -o";
}

TEST_F(DeviceClipboardTest, OnlyTheFirstWriteOfAnObjectEmptiesTheClipboard) {
    put("old text");
    ObjectInstance* c = make();
    clipboardAddMacData(c, rt::Str("TEXT").get(), rt::Str("mac data").get());
    clipboardTextSetter(c, 0, rt::Str("new text").get());
    clipboardClose(c);
    rt::unlockObject(c);

    ObjectInstance* r = make();
    EXPECT_EQ(take(clipboardMacData(r, rt::Str("TEXT").get())), "mac data");
    EXPECT_EQ(take(clipboardTextGetter(r, 0)), "new text");
    EXPECT_TRUE(clipboardMacDataAvailable(r, rt::Str("TEXT").get()));
    EXPECT_FALSE(clipboardMacDataAvailable(r, rt::Str("PICT").get()));
    EXPECT_FALSE(clipboardMacDataAvailable(r, nullptr)) << "an empty type names no format";
    EXPECT_EQ(take(clipboardMacData(r, rt::Str("PICT").get())), "");
    rt::unlockObject(r);
}

TEST_F(DeviceClipboardTest, MacDataIsCutAtItsFirstZeroByte) {
    ObjectInstance* c = make();
    rt::Str withZero = rt::Str::adopt(rt::strMake("ab\0cd", 5));
    clipboardAddMacData(c, rt::Str("BINY").get(), withZero.get());
    EXPECT_EQ(take(clipboardMacData(c, rt::Str("BINY").get())), "ab");
    EXPECT_FALSE(clipboardTextAvailable(c)) << "the write emptied the clipboard of its text";
    EXPECT_EQ(take(clipboardTextGetter(c, 0)), "");
    rt::unlockObject(c);
}

TEST_F(DeviceClipboardTest, ObjectKeepsItOpenUntilClosedAndPicturesAreNeverWritten) {
    put("kept");
    ObjectInstance* c = make();
    auto open = [&] { return reinterpret_cast<uint8_t*>(c)[rt::layout::clipboard::Open]; };
    clipboardClose(c);  // never opened: nothing to do
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(clipboardTextAvailable(c));
    EXPECT_EQ(open(), 1) << "held open after its first use";
    clipboardPictureSetter(c, 0, nullptr);
    EXPECT_FALSE(clipboardPictureAvailable(c));
    EXPECT_EQ(take(clipboardTextGetter(c, 0)), "kept");
    clipboardClose(c);
    EXPECT_EQ(open(), 0);
    clipboardClose(c);
    rt::unlockObject(c);
}

// Windows leaves the clipboard without an owner after OpenClipboard(NULL) and
// EmptyClipboard, and SetClipboardData then fails: a write must own it with a
// window of this process.
TEST_F(DeviceClipboardTest, AWriteOwnsTheClipboardWithAWindowOfItsOwn) {
    put("owned");
    HWND owner = GetClipboardOwner();
    ASSERT_NE(owner, nullptr);
    DWORD process = 0;
    GetWindowThreadProcessId(owner, &process);
    EXPECT_EQ(process, GetCurrentProcessId());
    // Written twice through two objects: one owner window serves both.
    put("again");
    EXPECT_EQ(GetClipboardOwner(), owner);
}

// A packed 3x2 24-bit DIB whose bottom row is red; rows is what its header claims.
std::vector<uint8_t> packedDib(int32_t rows) {
    std::vector<uint8_t> d(40 + 12 * 2, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = rows;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(d.data(), &h, sizeof h);
    for (int x = 0; x < 3; ++x) d[40 + x * 3 + 2] = 0xFF;
    return d;
}

void putDib(const std::vector<uint8_t>& dib) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
}

TEST_F(DeviceClipboardTest, PictureIsMadeFromTheClipboardsDib) {
    putDib(packedDib(2));
    ObjectInstance* c = make();
    rt::ObjRef picture = rt::ObjRef::adopt(clipboardPictureGetter(c, 0));
    ASSERT_NE(picture.get(), nullptr);
    EXPECT_EQ(picture.get()->cls, rt::builtInClass("Picture"));
    int w = 0, h = 0;
    rt::pictureImageOf(picture.get())->size(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, target);
    rt::pictureImageOf(picture.get())->draw(mem, RECT{0, 0, 3, 2}, false);
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0)) << "bottom row";
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
    rt::unlockObject(c);

    // A header that claims more rows than the block holds, and no DIB at all.
    putDib(packedDib(200));
    c = make();
    EXPECT_EQ(clipboardPictureGetter(c, 0), nullptr);
    rt::unlockObject(c);
    put("text only");
    c = make();
    EXPECT_EQ(clipboardPictureGetter(c, 0), nullptr);
    rt::unlockObject(c);
    EXPECT_EQ(clipboardPictureGetter(nullptr, 0), nullptr);
}

TEST_F(DeviceClipboardTest, NilObjectReadsEmpty) {
    EXPECT_EQ(clipboardTextGetter(nullptr, 0), nullptr);
    EXPECT_FALSE(clipboardTextAvailable(nullptr));
    clipboardSetText(nullptr, rt::Str("x").get());
    clipboardClose(nullptr);
}

}  // namespace
