// Building windows from descriptions: control-array keys and clones, property
// values, placement, the lock-edge layout, and damaged descriptions.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "object/builtin_layouts.h"
#include "object/field_accessors.h"
#include "ui/native_control_factories.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::Str;

namespace {

// Runtime entry points the tests call directly; the position getters take a selector, where 0 to 3
// give left, top, width and height, as the properties test checks with 10, 20, 30 and 40.
extern "C" int32_t ctlPosGetter(ObjectInstance* control, int32_t selector);
extern "C" int32_t windowPosGetter(ObjectInstance* window, int32_t selector);
extern "C" void RuntimeCloseWindow(ObjectInstance* window);

using Props = std::vector<std::pair<std::string, std::string>>;

// Properties of one member of the control array "Field"; members are looked up under the key
// "Field$" followed by this index.
Props field(int index) { return {{"Name", "Field"}, {"Index", std::to_string(index)}}; }

// A window built from a description, closed and released at the end.
struct BuiltWindow {
    ObjectInstance* slot = nullptr;
    ObjectInstance* window = nullptr;
    explicit BuiltWindow(const std::vector<uint8_t>& description) {
        window = RuntimeCreateWindow(description.data(), &slot);
    }
    // Closes only a window that was built, then drops the reference the test holds.
    ~BuiltWindow() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    // The key goes through a runtime string; lookup ignores case, since "a" finds the control
    // named "A".
    ObjectInstance* control(const char* key) {
        Str k(key);
        return RuntimeControlFetch(window, k.get());
    }
    // Each clone comes back with a reference the caller must release with rt::unlockObject.
    ObjectInstance* clone(const char* name) {
        Str n(name);
        return RuntimeCloneControlReference(window, n.get());
    }
};

// Controls that are not array members report rt::kNoIndex here.
int32_t indexOf(ObjectInstance* control) { return intFieldGetter(control, rt::layout::control::Index); }

struct WindowInstantiationTest : WindowTest {};

// Each case lists the Index values built into the window and the index a clone must get, found as
// the lowest one not yet taken: {0,1,2} gives 3, {0,2} fills the gap with 1, and {1} gives 0.
TEST_F(WindowInstantiationTest, ControlArrayMembersAndClonesTakeTheFirstFreeIndex) {
    struct Case {
        std::vector<int> members;
        int cloneIndex;
    } cases[] = {{{0, 1, 2}, 3}, {{0, 2}, 1}, {{1}, 0}};
    for (const Case& c : cases) {
        std::vector<std::pair<int32_t, Props>> controls;
        for (int m : c.members) controls.push_back({kRectControlClass, field(m)});
        BuiltWindow w(describeWindow({{"Title", "Array"}}, controls));
        ASSERT_NE(w.window, nullptr);
        for (int m : c.members) {
            std::string key = "Field$" + std::to_string(m);
            ASSERT_NE(w.control(key.c_str()), nullptr) << key;
            EXPECT_EQ(indexOf(w.control(key.c_str())), m);
        }
        ObjectInstance* clone = w.clone("field");
        ASSERT_NE(clone, nullptr);
        std::string key = "Field$" + std::to_string(c.cloneIndex);
        EXPECT_EQ(w.control(key.c_str()), clone);
        EXPECT_EQ(indexOf(clone), c.cloneIndex);
        // The clone gets a pane of its own, not the original's.
        EXPECT_NE(rt::controlPaneField(clone), nullptr);
        Str name("Field");
        // This lookup also adds a reference to the clone, which is why it is released twice below.
        EXPECT_EQ(RuntimeControlArrayItemReference(w.window, name.get(), c.cloneIndex), clone);
        rt::unlockObject(clone);  // the array-item reference
        rt::unlockObject(clone);  // the clone's own
    }
}

TEST_F(WindowInstantiationTest, AClonedControlOnATabPanelShowsOnlyOnItsTab) {
    // A tab panel needs a fifth class-table entry, so this test replaces the table that
    // ensureWindowRuntime installed for the suite.
    rt::registerNativeControls();
    constexpr int32_t kTabPanelClass = 4;
    rt::resetClassTable(5);
    rt::setClassTableEntry(kWindowClass, rt::windowClass());
    rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
    rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
    rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
    rt::setClassTableEntry(kTabPanelClass, rt::builtInClass("TabPanel"));
    // TabPanelIndex 2 puts the field on the second tab, "Two", while the first tab is the one
    // showing, so both the original and its clone must stay hidden.
    BuiltWindow w(describeWindow(
        {{"Title", "Tabs"}, {"Width", "300"}, {"Height", "200"}},
        {{kTabPanelClass, {{"Name", "Tabs"}, {"Width", "300"}, {"Height", "200"}, {"TabDefinition", "One\rTwo"}}},
         {kRectControlClass, {{"Name", "Field"}, {"Index", "0"}, {"Left", "10"}, {"Top", "40"}, {"Width", "50"},
                              {"Height", "20"}, {"TabPanelIndex", "2"}}}}));
    ASSERT_NE(w.window, nullptr);
    rt::Pane* original = rt::controlPaneField(w.control("Field$0"));
    ASSERT_NE(original, nullptr);
    EXPECT_FALSE(original->Shown()) << "the first tab is showing";
    ObjectInstance* clone = w.clone("Field");
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(rt::controlPaneField(clone), nullptr);
    EXPECT_FALSE(rt::controlPaneField(clone)->Shown());
    rt::unlockObject(clone);
    // Puts back the four-entry class table for the tests that follow.
    ensureWindowRuntime();
}

// A control without an Index gets its clones under the key "Solo*0"; each new clone takes that key
// over, so after two clones the dictionary holds two entries, the original and the latest clone.
TEST_F(WindowInstantiationTest, ClonesOfAPlainControlShareOneKey) {
    BuiltWindow w(describeWindow({}, {{kRectControlClass, {{"Name", "Solo"}}}}));
    ASSERT_NE(w.window, nullptr);
    rt::ControlDictionary* d = rt::controlDictionaryOf(w.window);
    ObjectInstance* first = w.clone("Solo");
    EXPECT_EQ(w.control("Solo*0"), first);
    EXPECT_EQ(indexOf(first), rt::kNoIndex);
    ObjectInstance* second = w.clone("Solo");
    EXPECT_EQ(w.control("Solo*0"), second);
    EXPECT_EQ(d->count(), 2);
    EXPECT_EQ(w.clone("Nobody"), nullptr);
    rt::unlockObject(first);
    rt::unlockObject(second);
}

// "Bogus" is an unknown window property; the window must still be built.
TEST_F(WindowInstantiationTest, PropertiesReachTheObjectsAndTheirPanes) {
    BuiltWindow w(describeWindow(
        {{"Title", "Props"}, {"Width", "300"}, {"Height", "200"}, {"Placement", "4"}, {"Bogus", "1"}},
        {{kRectControlClass, {{"Name", "A"}, {"Left", "10"}, {"Top", "20"}, {"Width", "30"}, {"Height", "40"}}},
         {kRectControlClass, {{"Name", "Hidden"}, {"Visible", "False"}, {"Enabled", "False"}}}}));
    ASSERT_NE(w.window, nullptr);
    EXPECT_EQ(w.slot, w.window);
    ObjectInstance* a = w.control("a");
    ASSERT_NE(a, nullptr);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(ctlPosGetter(a, s), (s + 1) * 10);
    rt::Pane* pane = rt::controlPaneField(a);
    ASSERT_NE(pane, nullptr);
    // Pane bounds are top, left, bottom, right: top 20, left 10, bottom 20 + 40 = 60, right 10 +
    // 30 = 40.
    EXPECT_EQ(pane->bounds, (rt::PaneBounds{20, 10, 60, 40}));
    EXPECT_EQ(pane->OwnerObject(), a);
    rt::Pane* hidden = rt::controlPaneField(w.control("Hidden"));
    EXPECT_FALSE(hidden->visible);
    EXPECT_FALSE(hidden->enabled);
    // Placement 4 moves the window 10 right and 50 down.
    EXPECT_EQ(windowPosGetter(w.window, 0), 10);
    EXPECT_EQ(windowPosGetter(w.window, 1), 50);
    EXPECT_EQ(windowPosGetter(w.window, 2), 300);
    rt::WindowPane* wp = rt::windowPaneField(w.window);
    // The native window's title must be the Title property.
    EXPECT_EQ(wp->NamedValue("RuntimeViewWindow"), 1);
    ASSERT_TRUE(IsWindow(wp->hwnd));
    char title[32] = {};
    GetWindowTextA(wp->hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Props");
}

// Each case maps a Frame value to a frame kind and the position a 100 x 60 window gets without a
// Placement; frame 2 centres it across the screen, so on a 1024-pixel-wide screen left is (1024 -
// 100) / 2 = 462.
TEST_F(WindowInstantiationTest, FrameChoosesKindAndDefaultPlacement) {
    int screen = GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* frame;
        int kind;
        int left, top;  // for a 100 x 60 window at 0,0
    } cases[] = {
        {"0", 8, 10, 50},
        {"2", 2, (screen - 100) / 2, (screen - 60) / 4},
        {"3", 1, 4, 100},
        {"7", 9, 4, 100},
    };
    for (const Case& c : cases) {
        BuiltWindow w(describeWindow({{"Frame", c.frame}, {"Width", "100"}, {"Height", "60"}}, {}));
        ASSERT_NE(w.window, nullptr);
        rt::WindowPane* p = rt::windowPaneField(w.window);
        EXPECT_EQ(p->frameKind, c.kind) << c.frame;
        // Every window gets its native window, also after a modal one closed.
        EXPECT_TRUE(IsWindow(p->hwnd)) << c.frame;
        EXPECT_EQ(windowPosGetter(w.window, 0), c.left) << c.frame;
        EXPECT_EQ(windowPosGetter(w.window, 1), c.top) << c.frame;
    }
}

// The window grows from 200 x 100 to a 220 x 110 client area, 20 wider and 10 taller; a control at
// left 10, top 10, 40 x 20 starts with bounds {10, 10, 30, 50}. Locking both opposite edges
// stretches the control, locking only the far edge moves it, and an empty lock set leaves it where
// it is.
TEST_F(WindowInstantiationTest, LockedEdgesFollowTheWindowSize) {
    struct Case {
        const char* locks;  // L T R B
        rt::PaneBounds after;
    } cases[] = {
        {"LR", {10, 10, 30, 70}},   // stretches by the width change
        {"R", {10, 30, 30, 70}},    // moves by it
        {"L", {10, 10, 30, 50}},    // stays
        {"TB", {10, 10, 40, 50}},   // stretches by the height change
        {"B", {20, 10, 40, 50}},
        {"", {10, 10, 30, 50}},
    };
    for (const Case& c : cases) {
        std::string l = c.locks;
        // Each edge whose letter is in the case's string gets the property value "True", the
        // others "False".
        auto flag = [&](char f) { return std::string(l.find(f) != std::string::npos ? "True" : "False"); };
        BuiltWindow w(describeWindow(
            {{"Width", "200"}, {"Height", "100"}},
            {{kRectControlClass, {{"Name", "C"}, {"Left", "10"}, {"Top", "10"}, {"Width", "40"}, {"Height", "20"},
                                  {"LockLeft", flag('L')}, {"LockTop", flag('T')}, {"LockRight", flag('R')},
                                  {"LockBottom", flag('B')}}}}));
        ASSERT_NE(w.window, nullptr);
        // The cast takes the pane of a described window to be a ProjectWindowPane, which has
        // SetClientSize.
        auto* wp = static_cast<rt::ProjectWindowPane*>(rt::windowPaneField(w.window));
        wp->SetClientSize(220, 110);
        wp->Resized();
        ObjectInstance* control = w.control("C");
        EXPECT_EQ(rt::controlBounds(control), c.after) << c.locks;
        // The object's stored bounds and its pane's bounds must agree after the resize.
        EXPECT_EQ(rt::controlPaneField(control)->bounds, c.after) << c.locks;
        // The next change counts from the size stored now.
        wp->Resized();
        EXPECT_EQ(rt::controlBounds(control), c.after) << c.locks;
    }
}

// Runtime messages go to a temporary file named by RUNTIME_MESSAGE_FILE; it is deleted first so
// that only this test's lines are counted, one per damaged case.
TEST_F(WindowInstantiationTest, DamagedDescriptionsAreReportedAndLeaveNothingBehind) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string messages = std::string(path) + "window_damage_messages.txt";
    DeleteFileA(messages.c_str());
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", messages.c_str());

    std::vector<uint8_t> good = describeWindow({{"Title", "T"}}, {{kRectControlClass, {{"Name", "A"}}}});
    // Class index 9 lies outside the four-entry class table.
    DescriptionWriter badClass;
    badClass.integer(0).integer(9).integer(0).integer(0);
    DescriptionWriter badControlClass;
    // One control with class -1 and no properties.
    badControlClass.integer(0).integer(kWindowClass).integer(1).integer(-1).integer(0).integer(0);
    std::vector<std::vector<uint8_t>> cases = {
        badClass.bytes(), badControlClass.bytes(), std::vector<uint8_t>(good.begin(), good.end() - 3)};
    // A length word that claims less than the bytes hold: the rest is not read.
    DescriptionWriter body;
    body.integer(1).integer(kWindowClass).string("Title").string("Cut short");
    cases.push_back(body.bytes(4));

    // A failed build must not add a window to the window list.
    rt::WindowPane* before = rt::firstWindow();
    for (auto& bytes : cases) {
        // The third case, the good description minus its last 3 bytes, is patched in place through
        // the reference so that its length word agrees with the shortened body.
        if (&bytes == &cases[2]) {
            // Same bytes, length word adjusted to what is left.
            uint32_t n = uint32_t(bytes.size() - 4);
            for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(n >> (8 * i));
        }
        ObjectInstance* slot = nullptr;
        EXPECT_EQ(RuntimeCreateWindow(bytes.data(), &slot), nullptr);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(rt::firstWindow(), before);
    }
    // Cleared before reading, so later tests do not write to this file.
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
    std::ifstream in(messages);
    std::stringstream text;
    text << in.rdbuf();
    size_t lines = 0;
    for (std::string line; std::getline(text, line);) {
        ++lines;
        EXPECT_NE(line.find("damaged"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, cases.size());
}

}  // namespace
