// The keyboard and the mouse as the application asks about them: modifier
// keys (as of the latest input event, or right now), any key by its Windows
// code, the cursor position and the primary button, and the stock cursors.
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

// Modifier bits as the Sys$Keyboard properties ask for them.
enum ModifierBit : int32_t { kShiftBit = 1, kControlBit = 2, kOptionBit = 4, kCommandBit = 8 };

// The modifier word of the input event the thread took last: GetKeyState
// reports the keyboard as of that event. Command is the Control key.
int32_t recordedModifiers();
// The Windows key that an asynchronous selector (1, 2, 4, 8) tests, or 0.
int virtualKeyForSelector(int32_t selector);
// True while the primary mouse button (the right one when swapped) is down.
bool primaryButtonDown();

// The "Sys$Keyboard" and "SystemClass" objects the application fetches.
ObjectInstance* newKeyboardObject();
ObjectInstance* newSystemObject();

}  // namespace rt

extern "C" {
int32_t modifierKeyGetter(ObjectInstance* keyboard, int32_t mask);
int32_t asyncModifierKeyGetter(ObjectInstance* keyboard, int32_t selector);
int32_t keyboardAsyncKeyDown(ObjectInstance* keyboard, int32_t keyCode);
int32_t getMouseX(void);
int32_t getMouseY(void);
int32_t getMouseDown(void);
ObjectInstance* getKeyboardObject(void);
ObjectInstance* getSystemObject(void);
ObjectInstance* getArrowCursor(void);
ObjectInstance* getWatchCursor(void);
ObjectInstance* getIBeamCursor(void);
}
