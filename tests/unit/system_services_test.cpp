// System services against what Win32 itself answers here: the screen, the
// font list, the time base, the keyboard and the mouse, interface colours,
// the window list, and the desktop services that must fail quietly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>

#include "io/colour_picker.h"
#include "io/desktop_services.h"
#include "io/font_list.h"
#include "io/interface_colours.h"
#include "io/keyboard_mouse.h"
#include "io/screen_object.h"
#include "io/window_list.h"
#include "library_fixture.h"
#include "object/class_registry.h"
#include "ui/window_instantiation.h"
#include "ui/mouse_cursor.h"
#include "window_test_support.h"

extern "C" void RuntimeCloseWindow(ObjectInstance* window);


namespace {

using rt::ObjRef;

// Runs the library fixture's suite set-up first, then makes sure the window runtime is ready for
// the tests that create windows.
struct SystemServicesTest : libtest::LibraryTest {
    static void SetUpTestSuite() {
        libtest::LibraryTest::SetUpTestSuite();
        wintest::ensureWindowRuntime();
    }
};

std::string className(ObjectInstance* o) { return std::string(rt::strView(o->cls->name)); }

// There is a single screen at the origin, sized from the system metrics, with a fixed depth of
// 256. Any index but 0 gives nil.
TEST_F(SystemServicesTest, OneScreenTheSizeOfTheDisplay) {
    EXPECT_EQ(getScreenCount(), 1);
    ObjRef screen = ObjRef::adopt(getScreen(0));
    ASSERT_NE(screen.get(), nullptr);
    EXPECT_EQ(className(screen.get()), "Screen");
    EXPECT_EQ(screenLeftGetter(screen.get(), 0), 0);
    EXPECT_EQ(screenTopGetter(screen.get(), 0), 0);
    EXPECT_EQ(screenWidthGetter(screen.get(), 0), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screenHeightGetter(screen.get(), 0), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(screenWidthGetter(screen.get(), 0), 0);
    EXPECT_EQ(screenDepthGetter(screen.get(), 0), 256);
    for (int other : {1, -1, 2}) EXPECT_EQ(getScreen(other), nullptr) << other;
}

// The list is built once, so a second count matches the first. For up to eight distinct names, a
// font is created by that name and GDI is asked which face it selected; a case-insensitive match
// shows GDI knows the name. Indices at or past the count, or negative, raise out of bounds.
TEST_F(SystemServicesTest, FontListHoldsInstalledFacesAndGuardsItsIndex) {
    int count = getFontCount();
    ASSERT_GT(count, 0);
    EXPECT_EQ(getFontCount(), count);  // built once
    // Every listed face is one GDI can select by that name.
    HDC screen = GetDC(nullptr);
    std::set<std::string> seen;
    for (int i = 0; i < count && seen.size() < 8; ++i) {
        rt::Str name = rt::Str::adopt(getFontName(i));
        if (!seen.insert(std::string(name.view())).second) continue;
        // A negative height asks GDI for a character height of 12 rather than a cell height.
        HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, std::string(name.view()).c_str());
        HGDIOBJ old = SelectObject(screen, font);
        char face[LF_FACESIZE] = {};
        GetTextFaceA(screen, sizeof face, face);
        SelectObject(screen, old);
        DeleteObject(font);
        EXPECT_STRCASEEQ(face, std::string(name.view()).c_str());
    }
    ReleaseDC(nullptr, screen);
    for (int bad : {count, count + 5, -1})
        EXPECT_TRUE(raisesOutOfBounds([bad] { getFontName(bad); })) << bad;
}

// ticksFrom divides milliseconds by 16 and truncates. So 15 gives 0 and 1000 gives 62, while the
// largest 32-bit count gives 268435455, which is still positive.
TEST_F(SystemServicesTest, TicksAreSixteenMillisecondsAndMonotonic) {
    struct Case {
        uint32_t ms;
        int32_t ticks;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {1000, 62}, {0xFFFFFFFFu, 268435455}};
    for (const Case& c : cases) EXPECT_EQ(rt::ticksFrom(c.ms), c.ticks) << c.ms;

    int32_t first = RuntimeTicks();
    double firstMicro = RuntimeMicroseconds();
    // Half a second is about 31 ticks; the range from 25 to 60 allows for timer granularity and
    // scheduling.
    Sleep(500);
    int32_t second = RuntimeTicks();
    double secondMicro = RuntimeMicroseconds();
    EXPECT_GE(second - first, 25);  // about 31 for half a second
    EXPECT_LE(second - first, 60);
    EXPECT_GE(secondMicro - firstMicro, 400000.0);
    // The microsecond count is built from a millisecond clock, so it comes in whole thousands and
    // tracks GetTickCount to within 100 ms.
    EXPECT_EQ(std::fmod(secondMicro, 1000.0), 0.0);  // whole milliseconds
    EXPECT_NEAR(secondMicro / 1000.0, double(GetTickCount()), 100.0);
}

// Presses a key through the system's input queue, as a user would.
void press(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}
// Dispatches every message waiting on this thread, so injected input and window messages take
// effect before the next check.
void pumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Each key is pressed, then released. While it is down, the asynchronous selector and the key
// query read 1, and the recorded mask is checked for every selector but 8. After release, both
// asynchronous reads give 0, and the recorded mask under selector 7 gives 0. Selectors outside the
// table, even 3, read 0.
TEST_F(SystemServicesTest, ModifierKeysFollowTheKeyboard) {
    struct Case {
        WORD key;
        int32_t selector;  // asynchronous selector and recorded mask
    } cases[] = {{VK_SHIFT, 1}, {VK_CONTROL, 2}, {VK_MENU, 4}, {VK_CONTROL, 8}};
    ObjRef keyboard = ObjRef::adopt(getKeyboardObject());
    EXPECT_EQ(className(keyboard.get()), "Sys$Keyboard");
    for (const Case& c : cases) {
        press(c.key, true);
        pumpMessages();
        bool down = (GetAsyncKeyState(c.key) & 0x8000) != 0;
        // The test is skipped rather than failed when the injected press never reached the
        // asynchronous key state.
        if (!down) GTEST_SKIP() << "injected keys do not reach the key state on this display";
        EXPECT_EQ(asyncModifierKeyGetter(keyboard.get(), c.selector), 1) << c.selector;
        EXPECT_EQ(keyboardAsyncKeyDown(keyboard.get(), c.key), 1) << c.key;
        if (c.selector != 8) EXPECT_EQ(modifierKeyGetter(keyboard.get(), c.selector), 1) << c.selector;
        press(c.key, false);
        pumpMessages();
        EXPECT_EQ(asyncModifierKeyGetter(keyboard.get(), c.selector), 0) << c.selector;
        EXPECT_EQ(keyboardAsyncKeyDown(keyboard.get(), c.key), 0) << c.key;
        EXPECT_EQ(modifierKeyGetter(keyboard.get(), 7), 0) << c.selector;
    }
    for (int32_t other : {0, 3, 16, -1}) EXPECT_EQ(asyncModifierKeyGetter(keyboard.get(), other), 0) << other;
}

// Expected values come from GetCursorPos rather than from the requested point, so the runtime is
// compared with what the system holds. No button is pressed during the test.
TEST_F(SystemServicesTest, MouseIsWhereTheSystemPutsIt) {
    struct Case {
        int x, y;
    } cases[] = {{100, 120}, {7, 300}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCursorPos(c.x, c.y));
        POINT p{};
        GetCursorPos(&p);
        EXPECT_EQ(getMouseX(), p.x);
        EXPECT_EQ(getMouseY(), p.y);
    }
    EXPECT_EQ(getMouseDown(), 0);
}

// Frame, light tinge and dark tinge are fixed values; the rest come from GetSysColor. The lambda
// turns a COLORREF, which holds red in its low byte, into 0xRRGGBB.
TEST_F(SystemServicesTest, InterfaceColoursComeFromTheTableOrWindows) {
    auto sys = [](int index) {
        COLORREF c = GetSysColor(index);
        return int32_t(GetRValue(c)) << 16 | int32_t(GetGValue(c)) << 8 | int32_t(GetBValue(c));
    };
    struct Case {
        int32_t (*entry)();
        int32_t expected;
    } cases[] = {
        {&getFrameColor, 0x000000},          {&getFillColor, sys(COLOR_BTNFACE)},
        {&getTextColor, sys(COLOR_BTNTEXT)}, {&getLightTingeColor, 0xFFFFFF},
        {&getDarkTingeColor, 0xAAAAAA},      {&getLightBevelColor, sys(COLOR_BTNHIGHLIGHT)},
        {&getDarkBevelColor, sys(COLOR_BTNSHADOW)}, {&getHilightColor, sys(COLOR_HIGHLIGHT)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].entry(), cases[i].expected) << i;
    // The drawing form keeps full 16-bit channels.
    rt::Colour16 grey = rt::interfaceColour16(rt::kDarkTingeColour);
    EXPECT_EQ(grey.red, 0xAAAA);
    EXPECT_EQ(rt::interfaceColour16(99).red, 0);
}

// Counts are taken relative to the windows already open. Each getWindow answer carries a
// reference, so unlocking it drops refCount by one. Closing removes a window from the list at
// once, and the unlockObject calls release the references RuntimeCreateWindow returned.
TEST_F(SystemServicesTest, WindowListCountsTheApplicationsWindowsFrontToBack) {
    // The fixture's exception probe owns the class table; descriptions name class 0.
    rt::resetClassTable(1);
    rt::setClassTableEntry(0, rt::windowClass());
    int before = getWindowCount();
    auto description = wintest::describeWindow({{"Title", "ListedWindow"}}, {});
    ObjectInstance* slot1 = nullptr;
    ObjectInstance* slot2 = nullptr;
    ObjectInstance* first = RuntimeCreateWindow(description.data(), &slot1);
    ObjectInstance* second = RuntimeCreateWindow(description.data(), &slot2);
    ASSERT_TRUE(first && second);
    pumpMessages();
    EXPECT_EQ(getWindowCount(), before + 2);
    std::set<ObjectInstance*> listed;
    for (int i = 0; i < before + 2; ++i) {
        ObjectInstance* w = getWindow(i);
        ASSERT_NE(w, nullptr) << i;
        int refs = w->refCount;
        rt::unlockObject(w);
        EXPECT_EQ(w->refCount, refs - 1);  // the answer carried its own reference
        listed.insert(w);
    }
    EXPECT_TRUE(listed.count(first) && listed.count(second));
    EXPECT_EQ(getWindow(before + 2), nullptr);
    EXPECT_EQ(getWindow(-1), nullptr);
    RuntimeCloseWindow(second);
    EXPECT_EQ(getWindowCount(), before + 1);
    RuntimeCloseWindow(first);
    rt::unlockObject(first);
    rt::unlockObject(second);
    EXPECT_EQ(getWindowCount(), before);
}

// Each getKeyboardObject call builds a new object. The cursor objects must wrap the shared handles
// that LoadCursorA returns for stock cursors when given no module.
TEST_F(SystemServicesTest, ObjectsHandedOutAreNewAndOfTheirClass) {
    ObjRef a = ObjRef::adopt(getKeyboardObject());
    ObjRef b = ObjRef::adopt(getKeyboardObject());
    EXPECT_NE(a.get(), b.get());
    ObjRef system = ObjRef::adopt(getSystemObject());
    ASSERT_NE(system.get(), nullptr);
    EXPECT_EQ(className(system.get()), "SystemClass");
    struct Case {
        ObjectInstance* (*entry)();
        LPCSTR stock;
    } cursors[] = {{&getArrowCursor, IDC_ARROW}, {&getWatchCursor, IDC_WAIT}, {&getIBeamCursor, IDC_IBEAM}};
    for (const Case& c : cursors) {
        ObjRef cursor = ObjRef::adopt(c.entry());
        ASSERT_NE(cursor.get(), nullptr);
        EXPECT_EQ(rt::cursorHandleOf(cursor.get()), LoadCursorA(nullptr, c.stock));
    }
}

// Converting between 0xRRGGBB and COLORREF swaps the first and third bytes, so 0x123456 and
// 0x563412 map to each other and green stays put. With RUNTIME_MESSAGE_FILE set, selectColor
// returns 0 as a cancel, keeps the colour and writes one line there. The file is deleted first so
// that line is this call's, and the variable is cleared after.
TEST_F(SystemServicesTest, ColourPickerConvertsAndIsCancelledWhenUnattended) {
    struct Case {
        uint32_t colour, ref;
    } cases[] = {{0xFF0000, 0x0000FF}, {0x00FF00, 0x00FF00}, {0x123456, 0x563412}};
    for (const Case& c : cases) {
        EXPECT_EQ(rt::colourRefFromColour(c.colour), c.ref);
        EXPECT_EQ(rt::colourFromColourRef(c.ref), c.colour);
    }
    char log[MAX_PATH];
    GetTempPathA(sizeof log, log);
    std::string messages = std::string(log) + "system_colour_dialog.txt";
    DeleteFileA(messages.c_str());
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", messages.c_str());
    int32_t colour = 0x123456;
    EXPECT_EQ(selectColor(&colour, nullptr), 0);
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
    EXPECT_EQ(colour, 0x123456);
    std::ifstream in(messages);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Color dialog: no dialog shown; answered as cancelled");
    in.close();
    DeleteFileA(messages.c_str());
}

TEST_F(SystemServicesTest, SoundAndDesktopServicesFailQuietly) {
    // A real wave file; there is no sound device here, so nothing plays.
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string wav = std::string(folder) + "system_beep.wav";
    {
        // Writes a mono 8-bit PCM wave at 8000 samples per second: a RIFF size of 36 plus the
        // data, a 16-byte format chunk, then 800 samples switching level every eight. The braces
        // close the file before it is played.
        const uint32_t samples = 800;
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4); u32(36 + samples); out.write("WAVEfmt ", 8);
        u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
        out.write("data", 4); u32(samples);
        for (uint32_t i = 0; i < samples; ++i) out.put(char(i % 16 < 8 ? 0x20 : 0xE0));
    }
    // Asynchronous playing may report success before it finds out; either
    // way the call returns at once and nothing is raised.
    rt::playSoundFile(wav);
    rt::playSoundFile(std::string(folder) + "no_such_sound.wav");
    // An empty path returns false; the missing file and the nil sound need only return without
    // raising.
    EXPECT_FALSE(rt::playSoundFile(""));
    soundPlay(nullptr);
    RuntimeBeep();
    DeleteFileA(wav.c_str());

    // The cancel flag starts clear, reads 1 once set, and is cleared again for later tests.
    EXPECT_EQ(getUserCancelled(), 0);
    rt::setUserCancelled(true);
    EXPECT_EQ(getUserCancelled(), 1);
    rt::setUserCancelled(false);
}

}  // namespace
