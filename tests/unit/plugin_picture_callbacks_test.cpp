// The picture callbacks as a plug-in DLL uses them: found through the
// resolver, locking a picture to change its pixels in place, holding it while
// locked, and drawing it into the plug-in's own device context.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "object/object.h"
#include "plugin_test_support.h"
#include "plugins/registration_entry_points.h"
#include "ui/picture_image.h"
#include "ui/picture_object.h"

namespace {

struct PluginPictureCallbacksTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = [] {
            rt::initGlobalLock();
            rt::buildBuiltInClasses();
            // Loaded beside the runtime's plug-in list (whose records other
            // suites count) and handed the resolver every plug-in gets.
            HMODULE module = LoadLibraryA(plugtest::pluginPath("picture_plugin").c_str());
            auto main = reinterpret_cast<void (*)(void* (*)(const char*))>(
                reinterpret_cast<void*>(GetProcAddress(module, "MORXPluginMain")));
            EXPECT_NE(main, nullptr);
            if (main) main(&pluginResolver);
            return true;
        }();
        (void)ready;
    }
    template <typename F>
    static F routine(const char* name) {
        F f = reinterpret_cast<F>(plugtest::pluginData<void>("picture_plugin", name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
};

// A 4 x 3 drawable picture filled with one colour (0x00RRGGBB).
rt::ObjRef filledPicture(uint32_t colour) {
    rt::ObjRef picture = rt::ObjRef::adopt(rt::newPictureObject(rt::DrawableImage::create(4, 3, 32)));
    uint8_t* pixels = nullptr;
    int stride = 0;
    EXPECT_TRUE(rt::pictureImageOf(picture.get())->pixelBuffer(&pixels, &stride));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(pixels + y * stride)[x] = colour;
    return picture;
}

uint32_t pixelAt(ObjectInstance* picture, int x, int y) {
    uint8_t* pixels = nullptr;
    int stride = 0;
    rt::pictureImageOf(picture)->pixelBuffer(&pixels, &stride);
    return reinterpret_cast<uint32_t*>(pixels + y * stride)[x] & 0xFFFFFF;
}

TEST_F(PluginPictureCallbacksTest, APluginChangesPixelsInPlaceThroughALock) {
    auto invert = routine<int (*)(void*)>("pictureInvert");
    ASSERT_NE(invert, nullptr);
    rt::ObjRef picture = filledPicture(0x112233);
    EXPECT_EQ(invert(picture.get()), 4003);
    EXPECT_EQ(pixelAt(picture.get(), 0, 0), 0xEEDDCCu);
    EXPECT_EQ(pixelAt(picture.get(), 3, 2), 0xEEDDCCu);
    EXPECT_EQ(picture.get()->refCount, 1);
    // Nothing to lock: nil, or a picture without an image.
    EXPECT_EQ(invert(nullptr), -1);
    rt::ObjRef empty = rt::ObjRef::adopt(rt::newPictureObject(nullptr));
    EXPECT_EQ(invert(empty.get()), -1);
    // A device-dependent bitmap locks but lends no pixel buffer.
    HDC screen = GetDC(nullptr);
    rt::ObjRef bitmap = rt::ObjRef::adopt(
        rt::newPictureObject(std::make_unique<rt::BitmapImage>(CreateCompatibleBitmap(screen, 5, 6))));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(invert(bitmap.get()), -2);
    EXPECT_EQ(bitmap.get()->refCount, 1);
}

TEST_F(PluginPictureCallbacksTest, ALockHoldsThePictureUntilItsUnlock) {
    auto lockOnly = routine<int (*)(void*)>("pictureLockOnly");
    auto unlockOnly = routine<void (*)(void*)>("pictureUnlockOnly");
    ASSERT_TRUE(lockOnly && unlockOnly);
    rt::ObjRef picture = filledPicture(0);
    EXPECT_EQ(lockOnly(picture.get()), 1);
    EXPECT_EQ(lockOnly(picture.get()), 1);
    EXPECT_EQ(picture.get()->refCount, 3);
    unlockOnly(picture.get());
    unlockOnly(picture.get());
    EXPECT_EQ(picture.get()->refCount, 1);
    unlockOnly(picture.get());  // no lock left: nothing happens
    EXPECT_EQ(picture.get()->refCount, 1);
}

// An 8 x 8 32-bit target for the drawing tests, filled black.
struct DrawingTarget {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DrawingTarget() {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
    }
    ~DrawingTarget() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The pixels that are not black, as "x,y" pairs.
    std::vector<std::string> painted() const {
        std::vector<std::string> at;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (GetPixel(dc, x, y) != RGB(0, 0, 0)) at.push_back(std::to_string(x) + "," + std::to_string(y));
        return at;
    }
};

TEST_F(PluginPictureCallbacksTest, APluginDrawsAPictureIntoItsOwnDeviceContext) {
    auto draw = routine<void (*)(void*, HDC, int, int, int, int)>("pictureDrawInto");
    ASSERT_NE(draw, nullptr);
    rt::ObjRef picture = filledPicture(0xFF0000);
    DrawingTarget target;
    draw(picture.get(), target.dc, 2, 2, 6, 6);
    std::vector<std::string> square;
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) square.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(target.painted(), square);
    EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(picture.get()->refCount, 1);
}

// Calls with nothing to draw or nowhere to draw it: no fault, nothing drawn
// into the target, and the picture as it was (no lock kept, same pixels, and
// it still draws).
TEST_F(PluginPictureCallbacksTest, ADrawWithoutAPictureOrADeviceContextDrawsNothing) {
    auto draw = routine<void (*)(void*, HDC, int, int, int, int)>("pictureDrawInto");
    ASSERT_NE(draw, nullptr);
    rt::ObjRef picture = filledPicture(0xFF0000);
    rt::ObjRef empty = rt::ObjRef::adopt(rt::newPictureObject(nullptr));
    DrawingTarget target;
    struct Case {
        const char* what;
        ObjectInstance* picture;
        HDC dc;
    } cases[] = {
        {"nil picture", nullptr, target.dc},
        {"picture without an image", empty.get(), target.dc},
        {"no device context", picture.get(), nullptr},
    };
    for (const Case& c : cases) {
        draw(c.picture, c.dc, 0, 0, 8, 8);
        EXPECT_TRUE(target.painted().empty()) << c.what;
        EXPECT_EQ(picture.get()->refCount, 1) << c.what;
        EXPECT_EQ(pixelAt(picture.get(), 0, 0), 0xFF0000u) << c.what;
        EXPECT_EQ(pixelAt(picture.get(), 3, 2), 0xFF0000u) << c.what;
    }
    // Still drawable after all of them.
    draw(picture.get(), target.dc, 0, 0, 8, 8);
    EXPECT_EQ(target.painted().size(), 64u);
    EXPECT_EQ(GetPixel(target.dc, 7, 7), RGB(255, 0, 0));
}

}  // namespace
