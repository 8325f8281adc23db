/*
 * Builds the native menu bar from a packed description and keeps one runtime object per menu item
 * in step with its native popup entry. buildMenuBar reads title records, each followed by an item
 * list that readItemList turns into item objects (newItem) and native entries; a submenu is a
 * further Menu attached only to its item. Every Menu lives in the file-level menus list, which the
 * finders, synchroniseMenu and destroyMenuBar walk, and command ids come from a fixed slot table.
 * After changing an item's Visible, Enabled or Checked flag, synchroniseMenu must run to insert or
 * remove native entries, renumber positions and apply the shown state. buildMenuBar refuses to run
 * again until destroyMenuBar has cleared everything.
 */
#include "ui/menu_bar.h"

#include <algorithm>
#include <array>

#include "runtime/settings_stream.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "ui/ui_objects.h"

namespace rt {
namespace L = layout::menuItem;

namespace {
// Slot i stands for command id kFirstCommandId + i; true while an item holds that id.
std::array<bool, kCommandIdCount> commandSlots{};
// Every Menu made by newMenu, bar menus and submenus alike, in creation order.
std::vector<Menu*> menus;
// Null until buildMenuBar runs; destroyMenuBar sets it back to null.
HMENU menuBar = nullptr;

// The description reads these indexes as "not in an array".
constexpr int32_t kLegacyNoIndexA = int32_t(0x80000010);
// readIndex maps both of these to kNoMenuIndex.
constexpr int32_t kLegacyNoIndexB = int32_t(0x80100000);

template <typename T>
T& field(ObjectInstance* item, int32_t offset) {
    return fieldAt<T>(item, offset);
}

ClassRecord* menuItemClass() {
    // Looked up on the first call only and kept in the function-local static.
    static ClassRecord* cls = builtInClass("MenuItem");
    return cls;
}

// The class a description's class number names, if it is a menu item class.
ClassRecord* itemClassFor(int32_t classNumber) {
    // A negative number, an unknown class or a class not derived from MenuItem all fall back to
    // MenuItem itself.
    ClassRecord* cls = classNumber >= 0 ? classAt(classNumber) : nullptr;
    if (cls && classIsa(cls, menuItemClass())) return cls;
    return menuItemClass();
}

// The Menu is owned by the menus list; its popup starts empty and the caller attaches it to the
// bar or to an item.
Menu* newMenu() {
    auto* menu = new Menu;
    menu->popup = CreatePopupMenu();
    menus.push_back(menu);
    return menu;
}

// Fields of one item as the description gives them.
struct ItemFields {
    int32_t kind = 0;
    Str text, name;
    int32_t index = kNoMenuIndex;
    Str commandKey, further1, further2;
    bool hasSubmenu = false;
    int32_t classNumber = -1;
};

int32_t readIndex(PackedReader& in) {
    int32_t index = in.readInteger();
    return index == kLegacyNoIndexA || index == kLegacyNoIndexB ? kNoMenuIndex : index;
}

// Appends at the end of the popup: "-" text gives a separator with id 0, an item with a submenu
// passes the submenu's popup handle in place of a command id, and any other item passes its
// command id so findMenuItemByCommand can map the command back.
void appendNative(Menu* menu, ObjectInstance* item, Menu* submenu) {
    StringValue* text = menuItemText(item);
    if (isSeparatorText(text))
        AppendMenuA(menu->popup, MF_SEPARATOR, 0, nullptr);
    else if (submenu)
        AppendMenuA(menu->popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu->popup), strCView(text));
    else
        AppendMenuA(menu->popup, MF_STRING, UINT_PTR(menuItemCommandId(item)), strCView(text));
}

// Position is the entry count before the item is added, so the caller must add the entry to
// menu->entries next. When every command slot is taken the id is 0, which findMenuItemByCommand
// never matches.
ObjectInstance* newItem(ClassRecord* cls, StringValue* name, StringValue* text, int32_t index, Menu* menu) {
    ObjectInstance* item = newObject(cls);
    strAssign(&field<StringValue*>(item, L::Name), name);
    strAssign(&field<StringValue*>(item, L::Text), text);
    field<int32_t>(item, L::Index) = index;
    field<Menu*>(item, L::OwningMenu) = menu;
    field<int32_t>(item, L::Position) = int32_t(menu->entries.size());
    field<uint8_t>(item, L::Enabled) = 1;
    field<uint8_t>(item, L::ShownEnabled) = 1;
    field<uint8_t>(item, L::Visible) = 1;
    field<int32_t>(item, L::CommandId) = allocateCommandId();
    return item;
}

// Reads an item list; menu null reads and discards it (submenus included).
void readItemList(PackedReader& in, Menu* menu) {
    // The reads below must follow the description's field order exactly; one read out of place
    // misaligns every later record.
    int32_t count = in.readInteger();
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        ItemFields f;
        f.kind = in.readInteger();
        f.text = in.readString();
        f.name = in.readString();
        f.index = readIndex(in);
        f.commandKey = in.readString();
        f.further1 = in.readString();
        f.further2 = in.readString();
        in.readBoolean();  // not used
        f.hasSubmenu = in.readBoolean();
        f.classNumber = in.readInteger();
        Menu* submenu = nullptr;
        // A submenu's list is read even when items are discarded, which keeps the reader aligned.
        if (f.hasSubmenu) {
            // The submenu hangs from its item only: a second, untitled entry
            // on the menu bar would show as an empty title.
            submenu = menu ? newMenu() : nullptr;
            readItemList(in, submenu);
        }
        // On a read error stop at once; items already added to this menu stay.
        if (!in.ok()) return;
        // Kind 2 records and every record of a discarded list make no object, and they do not add
        // to entries, so Position still matches the native index.
        if (!menu || f.kind == 2) continue;
        ObjectInstance* item = newItem(itemClassFor(f.classNumber), f.name.get(), f.text.get(), f.index, menu);
        strAssign(&field<StringValue*>(item, L::CommandKey), f.commandKey.get());
        strAssign(&field<StringValue*>(item, L::BalloonHelp), f.further1.get());
        strAssign(&field<StringValue*>(item, L::DisabledBalloonHelp), f.further2.get());
        // Present because appendNative adds the native entry just below.
        field<uint8_t>(item, L::Present) = 1;
        appendNative(menu, item, submenu);
        menu->entries.push_back({item, submenu});
    }
}

// Frees the command id and clears OwningMenu, so setMenuItemText no longer touches a native menu;
// the submenu, if any, is not destroyed here.
void releaseEntry(const MenuEntry& e) {
    releaseCommandId(menuItemCommandId(e.item));
    field<Menu*>(e.item, L::OwningMenu) = nullptr;
    unlockObject(e.item);
}

// position is the native index, counted over present entries only.
bool insertNative(Menu* menu, const MenuEntry& e, int position) {
    StringValue* text = menuItemText(e.item);
    if (isSeparatorText(text)) return InsertMenuA(menu->popup, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    if (e.submenu)
        return InsertMenuA(menu->popup, position, MF_BYPOSITION | MF_POPUP | MF_STRING,
                           reinterpret_cast<UINT_PTR>(e.submenu->popup), strCView(text));
    return InsertMenuA(menu->popup, position, MF_BYPOSITION | MF_STRING, UINT_PTR(menuItemCommandId(e.item)),
                       strCView(text));
}

// DeleteMenu would destroy a submenu with its item; the submenu stays ours.
void removeNative(Menu* menu, const MenuEntry& e, int position) {
    if (e.submenu)
        RemoveMenu(menu->popup, position, MF_BYPOSITION);
    else
        DeleteMenu(menu->popup, position, MF_BYPOSITION);
}

template <typename Visit>
void forEachItem(Visit visit) {
    for (Menu* m : menus)
        for (size_t i = 0; i < m->entries.size(); ++i)
            if (!visit(m, i)) return;
}
}  // namespace

int32_t allocateCommandId() {
    // Hands out the lowest free slot; returns 0 when all kCommandIdCount slots are in use.
    for (int32_t i = 0; i < kCommandIdCount; ++i)
        if (!commandSlots[i]) {
            commandSlots[i] = true;
            return kFirstCommandId + i;
        }
    return 0;
}

void releaseCommandId(int32_t id) {
    int32_t slot = id - kFirstCommandId;
    // Ids outside the range, 0 included, are ignored.
    if (slot >= 0 && slot < kCommandIdCount) commandSlots[slot] = false;
}

StringValue* menuItemName(ObjectInstance* item) { return field<StringValue*>(item, L::Name); }
StringValue* menuItemText(ObjectInstance* item) { return field<StringValue*>(item, L::Text); }
int32_t menuItemIndex(ObjectInstance* item) { return field<int32_t>(item, L::Index); }
int32_t menuItemCommandId(ObjectInstance* item) { return field<int32_t>(item, L::CommandId); }
Menu* menuItemMenu(ObjectInstance* item) { return field<Menu*>(item, L::OwningMenu); }
int32_t menuItemPosition(ObjectInstance* item) { return field<int32_t>(item, L::Position); }
bool menuItemFlag(ObjectInstance* item, int32_t offset) { return field<uint8_t>(item, offset) != 0; }
void setMenuItemFlag(ObjectInstance* item, int32_t offset, bool value) { field<uint8_t>(item, offset) = value ? 1 : 0; }
// Only the exact text "-" is a separator.
bool isSeparatorText(StringValue* text) { return strView(text) == "-"; }

// Title records carry the same fields as item records; only kind, text and the item list that
// follows are used. Kinds 1 and 2 have their lists read and dropped, so no title or menu is made
// for them. Returns an empty string on success, otherwise a message.
std::string buildMenuBar(const uint8_t* bytes, uint32_t length) {
    if (menuBar) return "the menu bar is built already";
    menuBar = CreateMenu();
    PackedReader in(bytes, length);
    int32_t titles = in.readInteger();
    for (int32_t t = 0; t < titles && in.ok(); ++t) {
        int32_t kind = in.readInteger();
        Str text = in.readString();
        Str name = in.readString();
        readIndex(in);
        for (int s = 0; s < 3; ++s) in.readString();
        in.readBoolean();
        in.readBoolean();
        in.readInteger();  // class number: titles have no object
        // An error stops before that title's item list is read.
        if (!in.ok()) break;
        if (kind == 1 || kind == 2) {
            readItemList(in, nullptr);
            continue;
        }
        Menu* menu = newMenu();
        readItemList(in, menu);
        AppendMenuA(menuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu->popup), text.c_str());
    }
    // After a failure the bar and menus built so far remain, so a later call still reports the bar
    // as built.
    return in.ok() ? std::string() : "menu description: " + in.error();
}

bool menuBarBuilt() { return menuBar != nullptr; }
HMENU menuBarHandle() { return menuBar; }
const std::vector<Menu*>& allMenus() { return menus; }

void destroyMenuBar() {
    for (Menu* m : menus) {
        for (const MenuEntry& e : m->entries) releaseEntry(e);
        m->entries.clear();
    }
    // Popups attached to the bar or to an item go with it; the rest alone.
    if (menuBar) DestroyMenu(menuBar);
    for (Menu* m : menus) {
        // IsMenu skips popups that went with the bar or with a parent popup.
        if (IsMenu(m->popup)) DestroyMenu(m->popup);
        delete m;
    }
    menus.clear();
    menuBar = nullptr;
}

// The first pass counts present entries in p, so each visible item's native index equals the
// number of visible entries before it. A newly visible item is inserted at p with shown flags
// reset to match a fresh native entry; a hidden but present item sits at p and is removed there.
// Example: A visible, B hidden but present, C visible gives A at 0, B removed at 1, C moved to
// Position 1.
void synchroniseMenu(Menu* menu) {
    if (!menu) return;
    int p = 0;
    for (const MenuEntry& e : menu->entries) {
        ObjectInstance* item = e.item;
        if (menuItemFlag(item, L::Visible)) {
            if (!menuItemFlag(item, L::Present)) {
                insertNative(menu, e, p);
                setMenuItemFlag(item, L::Present, true);
                setMenuItemFlag(item, L::ShownEnabled, true);
                setMenuItemFlag(item, L::ShownChecked, false);
            }
            field<int32_t>(item, L::Position) = p++;
        } else if (menuItemFlag(item, L::Present)) {
            removeNative(menu, e, p);
            setMenuItemFlag(item, L::Present, false);
        }
    }
    // Items outside the native menu keep their last shown state until they
    // are put back.
    for (const MenuEntry& e : menu->entries) {
        ObjectInstance* item = e.item;
        if (!menuItemFlag(item, L::Present)) continue;
        bool enabled = menuItemFlag(item, L::Enabled);
        // Only items whose wanted state differs from the shown state touch the native menu.
        if (enabled != menuItemFlag(item, L::ShownEnabled)) {
            EnableMenuItem(menu->popup, menuItemPosition(item), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
            setMenuItemFlag(item, L::ShownEnabled, enabled);
        }
    }
    for (const MenuEntry& e : menu->entries) {
        ObjectInstance* item = e.item;
        if (!menuItemFlag(item, L::Present)) continue;
        bool checked = menuItemFlag(item, L::Checked);
        if (checked != menuItemFlag(item, L::ShownChecked)) {
            CheckMenuItem(menu->popup, menuItemPosition(item), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
            setMenuItemFlag(item, L::ShownChecked, checked);
        }
    }
}

void synchroniseAllMenus() {
    for (Menu* m : menus) synchroniseMenu(m);
}

ObjectInstance* findMenuItem(std::string_view name) {
    ObjectInstance* found = nullptr;
    forEachItem([&](Menu* m, size_t i) {
        ObjectInstance* item = m->entries[i].item;
        // Only items with no array index match; the first in menu order wins.
        if (menuItemIndex(item) == kNoMenuIndex && nameEqual(strView(menuItemName(item)), name)) found = item;
        return found == nullptr;
    });
    return found;
}

ObjectInstance* findMenuItemInArray(std::string_view name, int32_t index) {
    ObjectInstance* found = nullptr;
    forEachItem([&](Menu* m, size_t i) {
        ObjectInstance* item = m->entries[i].item;
        if (menuItemIndex(item) == index && nameEqual(strView(menuItemName(item)), name)) found = item;
        return found == nullptr;
    });
    return found;
}

ObjectInstance* findMenuItemByCommand(int32_t commandId) {
    // 0 is the id of an item made with no free slot, so it never matches.
    if (commandId == 0) return nullptr;
    ObjectInstance* found = nullptr;
    forEachItem([&](Menu* m, size_t i) {
        if (menuItemCommandId(m->entries[i].item) == commandId) found = m->entries[i].item;
        return found == nullptr;
    });
    return found;
}

ObjectInstance* cloneMenuItem(std::string_view name) {
    Menu* menu = nullptr;
    size_t at = 0;
    // This walk never stops early, so the last item with the name in menu order is cloned,
    // whatever its index.
    forEachItem([&](Menu* m, size_t i) {
        if (nameEqual(strView(menuItemName(m->entries[i].item)), name)) {
            menu = m;
            at = i;
        }
        return true;
    });
    if (!menu) return nullptr;
    ObjectInstance* original = menu->entries[at].item;

    int32_t index = 0;
    // Finds the smallest index not used by an item with this name, rescanning everything each
    // round; with 0 and 1 taken the result is 2.
    for (bool taken = true; taken;) {
        taken = false;
        forEachItem([&](Menu* m, size_t i) {
            ObjectInstance* item = m->entries[i].item;
            if (menuItemIndex(item) == index && nameEqual(strView(menuItemName(item)), name)) taken = true;
            return !taken;
        });
        if (taken) ++index;
    }

    // Copies class, name, text and balloon help only; the copy has no submenu and, with Present
    // false, synchroniseMenu inserts it natively just after the original.
    ObjectInstance* item = newItem(original->cls, menuItemName(original), menuItemText(original), index, menu);
    strAssign(&field<StringValue*>(item, L::BalloonHelp), field<StringValue*>(original, L::BalloonHelp));
    setMenuItemFlag(item, L::Present, false);
    setMenuItemFlag(item, L::ShownEnabled, false);
    menu->entries.insert(menu->entries.begin() + ptrdiff_t(at + 1), MenuEntry{item, nullptr});
    synchroniseMenu(menu);
    return item;
}

void closeMenuItem(ObjectInstance* item) {
    if (!item) return;
    for (Menu* m : menus) {
        auto it = std::find_if(m->entries.begin(), m->entries.end(),
                               [&](const MenuEntry& e) { return e.item == item; });
        if (it == m->entries.end()) continue;
        // Removes at the stored Position, which is right as long as the menu was last
        // synchronised; the final synchroniseMenu renumbers the entries that remain. An item in no
        // menu is left untouched.
        if (menuItemFlag(item, L::Present)) removeNative(m, *it, menuItemPosition(item));
        setMenuItemFlag(item, L::Present, false);
        MenuEntry entry = *it;
        m->entries.erase(it);
        releaseEntry(entry);
        synchroniseMenu(m);
        return;
    }
}

void setMenuItemText(ObjectInstance* item, StringValue* text) {
    if (!item) return;
    // The text is always stored; the native entry changes only while the item is present in a
    // menu, and it stays a string entry even for "-".
    strAssign(&field<StringValue*>(item, L::Text), text);
    Menu* menu = menuItemMenu(item);
    if (!menu || !menuItemFlag(item, L::Present)) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<char*>(strCView(text));
    SetMenuItemInfoA(menu->popup, UINT(menuItemPosition(item)), TRUE, &info);
}

void menuItemDestructor(ObjectInstance* item, ClassRecord*) {
    // Assigning null releases each string field the item holds.
    for (int32_t offset : {L::Name, L::Text, L::CommandKey, L::BalloonHelp, L::Tag, L::DisabledBalloonHelp})
        strAssign(&field<StringValue*>(item, offset), nullptr);
}

}  // namespace rt
