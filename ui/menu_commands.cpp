#include "ui/menu_commands.h"

#include <vector>

#include "runtime/fatal_image_error.h"
#include "runtime/project_items.h"
#include "runtime/runtime_state.h"
#include "object/builtin_layouts.h"
#include "ui/event_raising.h"
#include "ui/menu_bar.h"
#include "ui/pane.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {

bool isDescribed(WindowPane* window) {
    return window && window->applicationWindow && window->NamedValue("RuntimeViewWindow") == 1;
}

std::vector<ObjRef> allItems() {
    std::vector<ObjRef> items;
    for (Menu* m : allMenus())
        for (const MenuEntry& e : m->entries) items.push_back(ObjRef::borrow(e.item));
    return items;
}

// The window menu commands go to: the active MDI child, else the menu-bar window.
WindowPane* commandWindow(WindowPane* receiving) {
    if (mdiMode()) return receiving;
    return menuBarWindow() ? menuBarWindow() : receiving;
}

void buildFromProject(const uint8_t* bytes, uint32_t length) {
    std::string failure = buildMenuBar(bytes, length);
    if (!failure.empty()) failDamagedImage(failure);
}

// A menu opens: the whole chain is asked, the application included. (In MDI
// mode the frame asks on behalf of its active child; asking that child alone
// would leave every application-level item disabled.)
void onInitMenu(WindowPane* window) { enableMenuItems(window, false); }
void onMenuCommand(WindowPane* window, int commandId) {
    dispatchMenuCommand(commandWindow(window), commandId, false);
}

// Whether the item's command key is this key: the key's first character,
// compared without case with the virtual key of a letter or digit. Only
// visible items that can be chosen (no separators, no submenu titles) have one.
bool claimsCommandKey(const MenuEntry& entry, int virtualKey) {
    ObjectInstance* item = entry.item;
    if (entry.submenu || isSeparatorText(menuItemText(item)) || !menuItemFlag(item, layout::menuItem::Visible))
        return false;
    std::string_view key = strView(fieldAt<StringValue*>(item, layout::menuItem::CommandKey));
    if (key.empty()) return false;
    char c = key.front();
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return letterOrDigit && c == virtualKey;
}

// The first item that claims the key, enabled ones only when asked.
ObjectInstance* itemForCommandKey(int virtualKey, bool enabledOnly) {
    for (Menu* m : allMenus())
        for (const MenuEntry& e : m->entries)
            if (claimsCommandKey(e, virtualKey) &&
                (!enabledOnly || (menuItemFlag(e.item, layout::menuItem::Enabled) && menuItemCommandId(e.item))))
                return e.item;
    return nullptr;
}

// Control plus a command key. When some item claims the key, the menus'
// enabling runs once, as if a menu were opened; the first item it left
// enabled runs its command and the key is spent. A key that only disabled
// items claim is not consumed: it goes on to the focused control, so Ctrl+Z
// or Ctrl+C still reach an edit field while an item using Z or C is off.
bool onCommandKey(WindowPane* window, int virtualKey, int) {
    if (!menuBarBuilt() || !itemForCommandKey(virtualKey, false)) return false;
    PaneGuard keep(window);
    enableMenuItems(commandWindow(window), false);
    if (!keep && window) return true;
    ObjectInstance* enabled = itemForCommandKey(virtualKey, true);
    if (!enabled) return false;
    ObjRef item = ObjRef::borrow(enabled);
    dispatchMenuCommand(commandWindow(window), menuItemCommandId(item.get()), false);
    return true;
}

struct Installer {
    Installer() { installMenus(); }
} installer;

}  // namespace

bool callMenuHandler(const ClassRecord* cls, ObjectInstance* target, ObjectInstance* item, bool walkChain) {
    if (!target || !item) return false;
    std::string_view name = strView(menuItemName(item));
    for (const ClassRecord* c = cls; c; c = walkChain ? c->superclass : nullptr) {
        for (const MenuHandlerNode* h = c->menuHandlers.first; h; h = h->next) {
            if (!h->handler || !nameEqual(strView(h->menuItemName), name)) continue;
            ObjRef keepTarget = ObjRef::borrow(target);
            ObjRef keepItem = ObjRef::borrow(item);
            int32_t index = menuItemIndex(item);
            int32_t result;
            if (index == kNoMenuIndex)
                result = reinterpret_cast<int32_t (*)(ObjectInstance*)>(h->handler)(target);
            else
                result = reinterpret_cast<int32_t (*)(ObjectInstance*, int32_t)>(h->handler)(target, index);
            return (result & 0xFF) != 0;
        }
    }
    return false;
}

void enableMenuItems(WindowPane* activeWindow, bool onlyWindow) {
    if (!menuBarBuilt()) return;
    std::vector<ObjRef> items = allItems();
    for (ObjRef& item : items) setMenuItemFlag(item.get(), layout::menuItem::Enabled, false);
    if (!onlyWindow)
        for (ObjRef& item : items) raiseEvent(item.get(), "EnableMenu");
    PaneGuard window(activeWindow);
    if (Pane* focus = focusPane()) focus->EnableMenuItems(focus);
    if (window && isDescribed(activeWindow)) raiseEvent(activeWindow->applicationWindow, "EnableMenuItems");
    if (!onlyWindow) raiseEvent(applicationObject(), "EnableMenuItems");
    synchroniseAllMenus();
}

bool dispatchMenuCommand(WindowPane* activeWindow, int32_t commandId, bool onlyWindow) {
    ObjectInstance* found = findMenuItemByCommand(commandId);
    if (!found) return false;
    ObjRef item = ObjRef::borrow(found);
    PaneGuard window(activeWindow);
    if (Pane* focus = focusPane())
        if (focus->MenuCommand(item.get())) return true;
    if (window && isDescribed(activeWindow)) {
        ObjRef target = ObjRef::borrow(activeWindow->applicationWindow);
        if (callMenuHandler(target.get()->cls, target.get(), item.get(), false)) return true;
    }
    if (!onlyWindow) {
        if (ObjectInstance* app = applicationObject())
            if (callMenuHandler(app->cls, app, item.get(), false)) return true;
    }
    return raiseBooleanEvent(item.get(), "Action");
}

void installMenus() {
    static bool done = false;
    if (done) return;
    done = true;
    setMenuBarBuilder(&buildFromProject);
    MenuHooks& hooks = menuHooks();
    hooks.menuBar = &menuBarHandle;
    hooks.menuCommand = &onMenuCommand;
    hooks.enableMenuItems = &onInitMenu;
    hooks.commandKey = &onCommandKey;
}

}  // namespace rt
