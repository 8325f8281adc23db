#include "io/keyboard_mouse.h"

#include <windows.h>

#include "object/class_record.h"
#include "object/class_registry.h"
#include "ui/mouse_cursor.h"

namespace rt {
namespace {

bool keyStateDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }
bool asyncDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

ObjectInstance* stockCursor(LPCSTR which) {
    HCURSOR cursor = LoadCursorA(nullptr, which);
    return cursor ? newMouseCursorObject(cursor, false) : nullptr;
}

}  // namespace

int32_t recordedModifiers() {
    int32_t word = 0;
    if (keyStateDown(VK_SHIFT)) word |= kShiftBit;
    if (keyStateDown(VK_CONTROL)) word |= kControlBit;
    if (keyStateDown(VK_MENU)) word |= kOptionBit;
    return word;
}

// The selectors name the keys by their desktop-independent codes (56 Shift,
// 59 Control, 58 Option, 55 Command); as Windows key codes those numbers are
// digits and unassigned codes, so each selector tests the Windows key that
// plays the modifier's part instead.
int virtualKeyForSelector(int32_t selector) {
    switch (selector) {
    case kShiftBit: return VK_SHIFT;
    case kControlBit: return VK_CONTROL;
    case kOptionBit: return VK_MENU;
    case kCommandBit: return VK_CONTROL;
    default: return 0;
    }
}

bool primaryButtonDown() {
    int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return asyncDown(button);
}

ObjectInstance* newKeyboardObject() { return newObject(builtInClass("Sys$Keyboard")); }

ObjectInstance* newSystemObject() {
    // No class table lists it: an empty class made on first use.
    static ClassRecord* systemClass = newClassRecord("SystemClass", 24);
    return newObject(systemClass);
}

}  // namespace rt

extern "C" {

int32_t modifierKeyGetter(ObjectInstance*, int32_t mask) { return (rt::recordedModifiers() & mask) ? 1 : 0; }

int32_t asyncModifierKeyGetter(ObjectInstance*, int32_t selector) {
    int key = rt::virtualKeyForSelector(selector);
    return key && rt::asyncDown(key) ? 1 : 0;
}

int32_t keyboardAsyncKeyDown(ObjectInstance*, int32_t keyCode) { return rt::asyncDown(keyCode) ? 1 : 0; }

int32_t getMouseX(void) {
    POINT p{};
    GetCursorPos(&p);
    return p.x;
}

int32_t getMouseY(void) {
    POINT p{};
    GetCursorPos(&p);
    return p.y;
}

int32_t getMouseDown(void) { return rt::primaryButtonDown() ? 1 : 0; }

ObjectInstance* getKeyboardObject(void) { return rt::newKeyboardObject(); }
ObjectInstance* getSystemObject(void) { return rt::newSystemObject(); }

ObjectInstance* getArrowCursor(void) { return rt::stockCursor(IDC_ARROW); }
ObjectInstance* getWatchCursor(void) { return rt::stockCursor(IDC_WAIT); }
ObjectInstance* getIBeamCursor(void) { return rt::stockCursor(IDC_IBEAM); }

}  // extern "C"
