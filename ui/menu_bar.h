// The application's menu bar: native popup menus built once from the menu
// description, a MenuItem object for every item, and the synchronisation
// that keeps the native menus in step with the items' wanted states.
//
// A MenuItem keeps its wanted state (Enabled, Checked, Visible) in byte
// fields that the application sets freely; the native menu follows at the
// next synchronisation, which runs after every change made here and before
// a menu opens.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

constexpr int32_t kNoMenuIndex = int32_t(0x80000000);

// Command ids: 1000 + the lowest free of 1024 slots; 0 when all are taken.
constexpr int32_t kFirstCommandId = 1000;
constexpr int32_t kCommandIdCount = 1024;
int32_t allocateCommandId();
void releaseCommandId(int32_t id);

struct Menu;

// One item of a menu, in display order. submenu is the popup of an item that
// opens a submenu (null otherwise).
struct MenuEntry {
    ObjectInstance* item;  // a reference
    Menu* submenu;
};

struct Menu {
    HMENU popup = nullptr;
    std::vector<MenuEntry> entries;
    bool flag = false;
};

// ---- MenuItem fields ----
StringValue* menuItemName(ObjectInstance* item);
StringValue* menuItemText(ObjectInstance* item);
int32_t menuItemIndex(ObjectInstance* item);
int32_t menuItemCommandId(ObjectInstance* item);
Menu* menuItemMenu(ObjectInstance* item);
int32_t menuItemPosition(ObjectInstance* item);
bool menuItemFlag(ObjectInstance* item, int32_t offset);
void setMenuItemFlag(ObjectInstance* item, int32_t offset, bool value);
bool isSeparatorText(StringValue* text);

// ---- the menu list ----
// Builds the menu bar from a menu description; empty on success, else what
// is wrong with the description (what was read before the fault is kept).
std::string buildMenuBar(const uint8_t* bytes, uint32_t length);
bool menuBarBuilt();
// The menu bar handle, or null when no description was built.
HMENU menuBarHandle();
const std::vector<Menu*>& allMenus();
// Destroys every menu and the menu bar (exit, tests).
void destroyMenuBar();

void synchroniseMenu(Menu* menu);
void synchroniseAllMenus();

// Look-ups (borrowed results, null when none). Names compare with the
// runtime's name equality.
ObjectInstance* findMenuItem(std::string_view name);  // not in an array
ObjectInstance* findMenuItemInArray(std::string_view name, int32_t index);
ObjectInstance* findMenuItemByCommand(int32_t commandId);

// A new member of the menu array of that name, inserted after the last
// item of that name; null when there is none. Returns a borrowed pointer
// (the menu holds the item).
ObjectInstance* cloneMenuItem(std::string_view name);
// Removes the item from its menu, frees its command id and releases it.
void closeMenuItem(ObjectInstance* item);
// Stores the text and updates the native item when it is present.
void setMenuItemText(ObjectInstance* item, StringValue* text);

// Releases what a MenuItem object holds.
void menuItemDestructor(ObjectInstance* item, ClassRecord* cls);

}  // namespace rt
