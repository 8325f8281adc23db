// The menu bar on real Win32 menus: building from a description, keeping
// the native menus in step, menu arrays, enabling and command dispatch.
#include <windows.h>

#include "menu_test_support.h"
#include "ui/menu_commands.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"

using namespace menutest;
using rt::Str;
namespace L = rt::layout::menuItem;

extern "C" {
// These runtime entry points have C linkage and are declared here so the tests can call them
// directly.
ObjectInstance* RuntimeMenuReference(StringValue* name);
ObjectInstance* RuntimeMenuArrayReference(StringValue* name, int32_t index);
ObjectInstance* RuntimeCloneMenu(StringValue* name);
void RuntimeCloseMenuItem(ObjectInstance* item);
void menuItemTextSetter(ObjectInstance* item, int32_t, StringValue* text);
StringValue* menuItemTextGetter(ObjectInstance* item, int32_t);
void RuntimeCloseWindow(ObjectInstance* window);
}

namespace {

// File: New, a separator, Open with the submenu Recent(0), Recent(2), and
// Quit (its index in the old no-index form). A title of kind 1 and an item
// of kind 2 make nothing. Edit holds the edit commands.
std::vector<uint8_t> standardBar() {
    // Only New and Quit name kTestItemClass, so only they become instances of the fixture's item
    // class; the other items pass -1 and get the built-in MenuItem class.
    return describeMenuBar({
        {"File",
         0,
         {{"New", "New", rt::kNoMenuIndex, 0, kTestItemClass},
          {"-", "Sep"},
          {"Open", "Open", rt::kNoMenuIndex, 0, -1, {{"R0", "Recent", 0}, {"R2", "Recent", 2}}},
          {"Quit", "Quit", int32_t(0x80000010), 0, kTestItemClass}}},
        {"Skipped", 1, {{"X", "X"}}},
        {"Edit",
         0,
         {{"Cut", "EditCut"}, {"Copy", "EditCopy"}, {"Paste", "EditPaste"}, {"Clear", "EditClear"},
          {"Ghost", "Ghost", rt::kNoMenuIndex, 2}}},
    });
}

// Names the build left out, such as X and Ghost, give nullptr.
ObjectInstance* item(const char* name) { return rt::findMenuItem(name); }

// GetMenuStringA copies at most 63 characters plus the terminator into the 64-byte buffer, so a
// longer label comes back cut.
std::string nativeText(HMENU menu, int position) {
    char text[64] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// The native popup that holds the item, taken from the runtime menu the item belongs to.
HMENU popupOf(ObjectInstance* item) { return rt::menuItemMenu(item)->popup; }

// Installed as the EnableMenu handler of the fixture's item class, so it runs for New and Quit;
// Quit stays disabled because its name is not New.
int32_t onEnableMenu(ObjectInstance* menuItem) {
    // Only New enables itself.
    if (rt::nameEqual(rt::menuItemName(menuItem), "New")) rt::setMenuItemFlag(menuItem, L::Enabled, true);
    return 0;
}
// The application's EnableMenuItems handler enables Quit, which its own item handler leaves off,
// and logs the call.
int32_t onAppEnable(ObjectInstance*) {
    rt::setMenuItemFlag(item("Quit"), L::Enabled, true);
    eventLog().push_back("app EnableMenuItems");
    return 0;
}
// The item's Action, the last stop of dispatch; returning 1 makes the command count as handled.
int32_t onItemAction(ObjectInstance* menuItem) {
    eventLog().push_back("Action " + std::string(rt::strView(rt::menuItemName(menuItem))));
    return 1;
}
// A nonzero result ends dispatch; windowQuit returns 0, so Quit goes on to the application and
// logs both window Quit and app Quit.
int32_t windowNew(ObjectInstance*) { return eventLog().push_back("window New"), 1; }
int32_t windowQuit(ObjectInstance*) { return eventLog().push_back("window Quit"), 0; }
int32_t appQuit(ObjectInstance*) { return eventLog().push_back("app Quit"), 1; }
// A handler for an array name gets the member's index as a second argument, so Recent(2) logs app
// Recent 2.
int32_t appRecent(ObjectInstance*, int32_t index) {
    return eventLog().push_back("app Recent " + std::to_string(index)), 1;
}

struct MenuBarTest : MenuFixture {
    ClassRecord* itemClass = nullptr;
    void SetUp() override {
        MenuFixture::SetUp();
        itemClass = makeClass("TestItem", rt::builtInClass("MenuItem"), 72);
        addHandler(itemClass, "EnableMenu", reinterpret_cast<void*>(&onEnableMenu));
        addHandler(itemClass, "Action", reinterpret_cast<void*>(&onItemAction));
        // The entry must be in place before buildMenuBar, because New and Quit name this class
        // number in the description.
        rt::setClassTableEntry(kTestItemClass, itemClass);
        std::vector<uint8_t> bar = standardBar();
        // buildMenuBar answers an empty string on success and a message when the description is
        // damaged.
        ASSERT_EQ(rt::buildMenuBar(bar.data(), uint32_t(bar.size())), "");
    }
};

TEST_F(MenuBarTest, BuildsNativeMenusAndItemsFromTheDescription) {
    HMENU bar = rt::menuBarHandle();
    // Two titles, not three: the Skipped title of kind 1 has no native menu.
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(nativeText(bar, 0), "File");
    EXPECT_EQ(nativeText(bar, 1), "Edit");

    HMENU file = popupOf(item("New"));
    // New, the separator, the Open submenu and Quit; the native ID of New equals the runtime
    // command ID.
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), UINT(rt::menuItemCommandId(item("New"))));
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    HMENU recent = GetSubMenu(file, 2);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetMenuItemCount(recent), 2);
    EXPECT_EQ(nativeText(file, 3), "Quit");

    // The old no-index form reads as "not in an array"; kinds 1 and 2 make nothing.
    EXPECT_EQ(rt::menuItemIndex(item("Quit")), rt::kNoMenuIndex);
    EXPECT_EQ(item("X"), nullptr);
    EXPECT_EQ(item("Ghost"), nullptr);
    EXPECT_EQ(item("New")->cls, itemClass);
    EXPECT_EQ(item("EditCut")->cls, rt::builtInClass("MenuItem"));

    // RuntimeMenuReference matches names regardless of case (nEw finds New) and skips array
    // members; RuntimeMenuArrayReference needs an existing index, so Recent(1) is nullptr before
    // any clone.
    struct Lookup {
        const char* name;
        int32_t index;  // kNoMenuIndex: RuntimeMenuReference
        const char* text;
    } lookups[] = {{"nEw", rt::kNoMenuIndex, "New"},
                   {"Recent", rt::kNoMenuIndex, nullptr},  // array members are not plain items
                   {"Recent", 2, "R2"},
                   {"Recent", 1, nullptr},
                   {"Nothing", rt::kNoMenuIndex, nullptr}};
    for (const Lookup& l : lookups) {
        Str name(l.name);
        ObjectInstance* found = l.index == rt::kNoMenuIndex ? RuntimeMenuReference(name.get())
                                                            : RuntimeMenuArrayReference(name.get(), l.index);
        if (!l.text) {
            EXPECT_EQ(found, nullptr) << l.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << l.name;
        // Str adopts the string the getter returns; each found reference is released with
        // unlockObject once read.
        Str text = Str::adopt(menuItemTextGetter(found, 0));
        EXPECT_EQ(text.view(), l.text);
        rt::unlockObject(found);
    }
}

TEST_F(MenuBarTest, SynchronisationFollowsVisibleEnabledAndChecked) {
    ObjectInstance* newItem = item("New");
    ObjectInstance* quit = item("Quit");
    HMENU file = popupOf(newItem);

    // Hiding New removes its native entry: four items become three, the separator moves to
    // position 0 and Quit's position drops from 3 to 2.
    rt::setMenuItemFlag(newItem, L::Visible, false);
    rt::synchroniseAllMenus();
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(rt::menuItemPosition(quit), 2);

    // Showing New again puts it back at position 0 with the same command ID; Quit's flags show as
    // MF_GRAYED and MF_CHECKED.
    rt::setMenuItemFlag(newItem, L::Visible, true);
    rt::setMenuItemFlag(quit, L::Enabled, false);
    rt::setMenuItemFlag(quit, L::Checked, true);
    rt::synchroniseAllMenus();
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(nativeText(file, 0), "New");
    EXPECT_EQ(GetMenuItemID(file, 0), UINT(rt::menuItemCommandId(newItem)));
    UINT state = GetMenuState(file, 3, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(state & MF_CHECKED);

    // The native label changes at once, with no synchronise call in between.
    Str renamed("Leave");
    menuItemTextSetter(quit, 0, renamed.get());
    EXPECT_EQ(nativeText(file, 3), "Leave");
}

// The bar holds Recent(0) and Recent(2), so the first clone takes the free index 1 and the second
// takes 3, each with its own command ID.
TEST_F(MenuBarTest, ClonesTakeTheFirstFreeIndexAndCloseGivesBackTheCommand) {
    Str recent("Recent");
    ObjectInstance* first = RuntimeCloneMenu(recent.get());
    ObjectInstance* second = RuntimeCloneMenu(recent.get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(rt::menuItemIndex(first), 1);
    EXPECT_EQ(rt::menuItemIndex(second), 3);
    EXPECT_NE(rt::menuItemCommandId(first), rt::menuItemCommandId(second));

    // Each clone follows the last item of its name: 0, 2, 1, 3.
    HMENU popup = popupOf(first);
    // Native order is 0, 2, 1, 3: clone 1 lands at position 2 and clone 3 at position 3.
    ASSERT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuItemID(popup, 2), UINT(rt::menuItemCommandId(first)));
    EXPECT_EQ(GetMenuItemID(popup, 3), UINT(rt::menuItemCommandId(second)));

    int32_t freed = rt::menuItemCommandId(first);
    // Closing removes the native entry and the command lookup; the freed ID is the next one
    // allocateCommandId hands out, so it is released again.
    RuntimeCloseMenuItem(first);
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(rt::findMenuItemByCommand(freed), nullptr);
    EXPECT_EQ(rt::allocateCommandId(), freed);
    rt::releaseCommandId(freed);
    rt::unlockObject(first);
    rt::unlockObject(second);

    Str none("Nothing");
    EXPECT_EQ(RuntimeCloneMenu(none.get()), nullptr);
}

// enableMenuItems greys items and lets handlers enable some; EditCut has no handler and stays grey
// in both cases.
TEST_F(MenuBarTest, ItemsAreDisabledBeforeOpeningUnlessAHandlerEnablesThem) {
    ClassRecord* appClass = makeClass("TestApp", rt::applicationClass(), 0);
    addHandler(appClass, "EnableMenuItems", reinterpret_cast<void*>(&onAppEnable));
    rt::ObjRef app = rt::ObjRef::adopt(rt::newObject(appClass));
    rt::setApplicationObject(app.get());

    struct Case {
        bool onlyWindow;
        bool newEnabled, quitEnabled;
    } cases[] = {{false, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        // All three are enabled before each pass, so a grey result can only come from
        // enableMenuItems.
        for (ObjectInstance* i : {item("New"), item("Quit"), item("EditCut")}) rt::setMenuItemFlag(i, L::Enabled, true);
        rt::enableMenuItems(nullptr, c.onlyWindow);
        HMENU file = popupOf(item("New"));
        EXPECT_EQ(!(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED), c.newEnabled) << c.onlyWindow;
        EXPECT_EQ(!(GetMenuState(file, 3, MF_BYPOSITION) & MF_GRAYED), c.quitEnabled) << c.onlyWindow;
        EXPECT_TRUE(GetMenuState(popupOf(item("EditCut")), 0, MF_BYPOSITION) & MF_GRAYED);
    }
}

// Dispatch tries the window's menu handler, then the application's, then the item's Action,
// stopping at the first nonzero result.
TEST_F(MenuBarTest, CommandsGoToWindowThenApplicationThenTheItem) {
    ClassRecord* windowClass = makeClass("TestWindow", rt::windowClass(), 112);
    addMenuHandler(windowClass, "New", reinterpret_cast<void*>(&windowNew));
    addMenuHandler(windowClass, "Quit", reinterpret_cast<void*>(&windowQuit));
    rt::setClassTableEntry(kTestWindowClass, windowClass);
    ClassRecord* appClass = makeClass("TestApp", rt::applicationClass(), 0);
    addMenuHandler(appClass, "Quit", reinterpret_cast<void*>(&appQuit));
    addMenuHandler(appClass, "Recent", reinterpret_cast<void*>(&appRecent));
    rt::ObjRef app = rt::ObjRef::adopt(rt::newObject(appClass));
    rt::setApplicationObject(app.get());

    ObjectInstance* slot = nullptr;
    // The description names kTestWindowClass, so the window is a TestWindow and carries its New
    // and Quit handlers.
    std::vector<uint8_t> description = wintest::describeWindow({{"Title", "Menus"}}, {}, kTestWindowClass);
    ObjectInstance* window = RuntimeCreateWindow(description.data(), &slot);
    ASSERT_NE(window, nullptr);
    rt::WindowPane* pane = rt::windowPaneField(window);

    struct Case {
        ObjectInstance* item;
        bool handled;
        std::vector<std::string> log;
    } cases[] = {
        {item("New"), true, {"window New"}},
        {item("Quit"), true, {"window Quit", "app Quit"}},
        {rt::findMenuItemInArray("Recent", 2), true, {"app Recent 2"}},
        {item("EditCut"), false, {}},
    };
    for (const Case& c : cases) {
        eventLog().clear();
        // EditCut finds no handler, so dispatch answers false and logs nothing.
        EXPECT_EQ(rt::dispatchMenuCommand(pane, rt::menuItemCommandId(c.item), false), c.handled);
        EXPECT_EQ(eventLog(), c.log);
    }
    // No window or application handler: the item's own Action.
    eventLog().clear();
    // Without an application, Quit passes from the window handler, which returns 0, to the item's
    // own Action.
    rt::setApplicationObject(nullptr);
    EXPECT_TRUE(rt::dispatchMenuCommand(pane, rt::menuItemCommandId(item("Quit")), false));
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"window Quit", "Action Quit"}));
    // A command ID that no item owns answers false.
    EXPECT_FALSE(rt::dispatchMenuCommand(pane, 999, false));

    RuntimeCloseWindow(window);
    rt::unlockObject(window);
}

// The bar from SetUp is destroyed first; half a description makes buildMenuBar return a message
// instead of an empty string.
TEST_F(MenuBarTest, DamagedDescriptionIsReported) {
    rt::destroyMenuBar();
    std::vector<uint8_t> bar = standardBar();
    bar.resize(bar.size() / 2);
    EXPECT_NE(rt::buildMenuBar(bar.data(), uint32_t(bar.size())), "");
}

}  // namespace
