// Cursors from 68-byte cursor resources, read from a real resource block file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/resource_block.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "io/keyboard_mouse.h"
#include "object/builtin_layouts.h"
#include "object/string_value.h"
#include "ui/mouse_cursor.h"
#include "ui/ui_objects.h"
#include "window_test_support.h"

namespace {

// Builds a 68-byte cursor resource of zeros with only row 0 of the image (bytes 0-31) and of the
// mask (bytes 32-63) set, the vertical hot spot at 64 and the horizontal one at 66, all
// big-endian: 0xF0F0 becomes bytes F0 F0.
std::vector<uint8_t> cursorResource(uint16_t imageRow0, uint16_t maskRow0, uint16_t hotV, uint16_t hotH) {
    std::vector<uint8_t> r(68, 0);
    r[0] = uint8_t(imageRow0 >> 8), r[1] = uint8_t(imageRow0);
    r[32] = uint8_t(maskRow0 >> 8), r[33] = uint8_t(maskRow0);
    r[64] = uint8_t(hotV >> 8), r[65] = uint8_t(hotV);
    r[66] = uint8_t(hotH >> 8), r[67] = uint8_t(hotH);
    return r;
}

// Image 0xF0F0 and mask 0xFF00 give xor bytes F0^FF=0F and F0^00=F0 and and bytes 00 and FF; each
// plane row is 4 bytes, so byte 2 lies past column 16, byte 4 starts row 1 and byte 127 ends row
// 31.
TEST(Cursors, PlanesFromImageAndMask) {
    // Black where image and mask are set, white where only the mask is, clear elsewhere.
    rt::CursorPlanes p = rt::cursorPlanesFromResource(cursorResource(0xF0F0, 0xFF00, 0x0105, 0x0003).data());
    EXPECT_EQ(p.hotY, 0x0105);
    EXPECT_EQ(p.hotX, 3);
    EXPECT_EQ(p.xorPlane[0], 0x0F) << "image ^ mask";
    EXPECT_EQ(p.xorPlane[1], 0xF0);
    EXPECT_EQ(p.andPlane[0], 0x00) << "~mask";
    EXPECT_EQ(p.andPlane[1], 0xFF);
    EXPECT_EQ(p.andPlane[2], 0xFF) << "beyond 16 columns: transparent";
    EXPECT_EQ(p.xorPlane[2], 0x00);
    EXPECT_EQ(p.andPlane[4], 0xFF) << "row 1 has an empty mask";
    EXPECT_EQ(p.andPlane[127], 0xFF);
}

// Writes a one-resource block file to the temporary folder and reads cursors from it; the lock and
// built-in classes are set up first.
TEST(Cursors, FromTheResourceBlock) {
    rt::initGlobalLock();
    rt::buildBuiltInClasses();
    // Block: count 1, offset 0 (big-endian), then the resource.
    std::vector<uint8_t> block = {0, 0, 0, 1, 0, 0, 0, 0};
    std::vector<uint8_t> res = cursorResource(0xFFFF, 0xFFFF, 8, 8);
    block.insert(block.end(), res.begin(), res.end());
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string file = std::string(path) + "cursor_block_test.dat";
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(block.data(), 1, block.size(), f);
    fclose(f);
    rt::setResourceBlock(file, 0);

    // Resource 1 gives a real cursor, not an icon, whose horizontal hot spot of 8 reaches the
    // native handle.
    rt::ObjRef cursor = rt::ObjRef::adopt(rt::newMouseCursorFromResource(1));
    ASSERT_NE(cursor.get(), nullptr);
    HCURSOR handle = rt::cursorHandleOf(cursor.get());
    ASSERT_NE(handle, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(handle, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 8u);
    // GetIconInfo creates bitmaps that the caller must delete.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);

    // A number the block lacks still gives a MouseCursor object, but one with no native handle.
    rt::ObjRef missing = rt::ObjRef::adopt(rt::newMouseCursorFromResource(2));
    ASSERT_NE(missing.get(), nullptr);
    EXPECT_EQ(rt::cursorHandleOf(missing.get()), nullptr);

    // The block ends inside the resource: no cursor.
    f = fopen(file.c_str(), "wb");
    // Dropping the last 10 bytes cuts into the 68-byte resource, so loading it gives nullptr.
    fwrite(block.data(), 1, block.size() - 10, f);
    fclose(f);
    rt::resetResourceBlock();
    rt::setResourceBlock(file, 0);
    EXPECT_EQ(rt::loadCursorResource(1), nullptr);
    // Pointing the block at an empty path before deleting the file leaves later tests without this
    // block.
    rt::resetResourceBlock();
    rt::setResourceBlock("", 0);
    DeleteFileA(file.c_str());
}

}  // namespace

namespace {

struct ApplicationCursorTest : wintest::WindowTest {};

// Clears the cursor, sends the message for a mouse move over the client area, and returns the
// cursor the window's handling set.
HCURSOR cursorAfterSetCursorMessage(HWND hwnd) {
    SetCursor(nullptr);
    SendMessageA(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

// The application's cursor wins over every window while it is set; nil, or
// an object that is not a MouseCursor, gives the windows their own cursors.
TEST_F(ApplicationCursorTest, GlobalCursorRulesTheClientAreaUntilCleared) {
    rt::Str title("Cursor");
    auto* window = new rt::WindowPane(title.get(), rt::PaneBounds{100, 100, 200, 300}, 0, true, nullptr, false, false);
    rt::ObjRef app = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("Application")));
    rt::ObjRef watch = rt::ObjRef::adopt(getWatchCursor());
    // LoadCursorA with a system ID returns a shared handle, so these compare equal to the cursor
    // the window sets.
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);

    // The watch cursor is stored in the application's field and the window shows the system wait
    // cursor.
    appMouseCursorSetter(app.get(), 0, watch.get());
    EXPECT_EQ(rt::fieldAt<ObjectInstance*>(app.get(), rt::layout::application::MouseCursor), watch.get());
    EXPECT_EQ(cursorAfterSetCursorMessage(window->hwnd), wait);

    rt::ObjRef notACursor = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("Application")));
    // An object of another class is refused: the field becomes nil instead of keeping the watch.
    appMouseCursorSetter(app.get(), 0, notACursor.get());
    EXPECT_EQ(rt::fieldAt<ObjectInstance*>(app.get(), rt::layout::application::MouseCursor), nullptr);
    EXPECT_EQ(cursorAfterSetCursorMessage(window->hwnd), arrow);

    appMouseCursorSetter(app.get(), 0, watch.get());
    appMouseCursorSetter(app.get(), 0, nullptr);
    EXPECT_EQ(cursorAfterSetCursorMessage(window->hwnd), arrow);
    window->Close();
}

}  // namespace
