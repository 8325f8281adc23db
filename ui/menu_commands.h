// What the menus do when the user meets them: enabling the items before a
// menu opens, and routing a chosen item to the focus pane, the active
// window's menu handlers, the application's menu handlers or the item's own
// "Action".
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

class WindowPane;

// Every item disabled, then the "EnableMenu" and "EnableMenuItems" handlers
// decide; the native menus follow. onlyWindow leaves out the items' and the
// application's handlers. Nothing before the menu bar is built.
void enableMenuItems(WindowPane* activeWindow, bool onlyWindow);

// True when someone handled the command.
bool dispatchMenuCommand(WindowPane* activeWindow, int32_t commandId, bool onlyWindow);

// Calls the first menu handler of cls (and, with walkChain, of its
// superclasses) named like the item, with target and, for a member of a menu
// array, its index. False when there is none or it answered false.
bool callMenuHandler(const ClassRecord* cls, ObjectInstance* target, ObjectInstance* item, bool walkChain);

// Connects the menus to start-up and to the window procedures.
void installMenus();

}  // namespace rt
