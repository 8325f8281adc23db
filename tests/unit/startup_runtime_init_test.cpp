// RuntimeInit on hand-made project descriptions: the application class and
// its Open event, project items and objects, settings, the class pass.
#include <gtest/gtest.h>
#include <windows.h>

#include "io/project_file_types.h"
#include "runtime/application.h"
#include "runtime/event_loop.h"
#include "runtime/message_box.h"
#include "loader/runtime_init.h"
#include "runtime/runtime_state.h"
#include "runtime/settings_stream.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "object/memory.h"
#include "object/runtime_messages.h"
#include "startup_fixtures.h"

namespace {

using startup_test::FakeData;
using startup_test::PackedBytes;

// Records each Open call with the object it was given; SetUp clears it.
std::vector<std::pair<char, ObjectInstance*>> opened;
void openA(ObjectInstance* app) { opened.push_back({'A', app}); }
void openB(ObjectInstance* app) { opened.push_back({'B', app}); }
// Only its address is used, as a method's code.
void someMethod(ObjectInstance*) {}

struct RuntimeInitTest : ::testing::Test {
    // Class records live for the process and keep pointing into the image's
    // data, so the fake data segment is never freed either.
    FakeData& data = *new FakeData;
    static void SetUpTestSuite() { rt::initGlobalLock(); }
    void SetUp() override {
        opened.clear();
        // Lets runtimeInit run again in each test and in each loop case.
        rt::resetRuntimeInitForTesting();
    }
    // Restores process-wide state that init and the settings item change, so later tests start
    // from defaults.
    void TearDown() override {
        rt::setSegmentBoundsOverride(nullptr);
        rt::runtimeSettings() = {};
        rt::setMessageCaption(nullptr);
    }

    uint32_t reference(const char* name) { return data.add({1, data.addString(name)}); }
    // A defined class with an optional Open handler and its instance size.
    uint32_t defined(const char* name, int32_t superclass, void (*open)(ObjectInstance*) = nullptr,
                     uint32_t size = 28) {
        uint32_t n = data.addString(name);
        // Hooks 0 and empty interfaces, methods, handlers, menus and virtual table: eleven words.
        if (!open) return data.add({0, size, n, static_cast<uint32_t>(superclass), 0, 0, 0, 0, 0, 0, 0});
        uint32_t event = data.addString("Open");
        // One handler named "Open" whose code is the routine's address, with hook 0.
        return data.add({0, size, n, static_cast<uint32_t>(superclass), 0, 0, 0, 0, 1, event,
                         reinterpret_cast<uint32_t>(open), 0, 0, 0});
    }
    void init(std::vector<uint32_t> classes, std::vector<uint32_t> items = {}) {
        // Class count, class pointers, item count and item pointers follow one another with no
        // other adds between.
        uint32_t description = data.add(static_cast<uint32_t>(classes.size()));
        for (uint32_t c : classes) data.add(c);
        data.add(static_cast<uint32_t>(items.size()));
        for (uint32_t i : items) data.add(i);
        rt::SegmentBounds bounds = data.bounds(0, 0xFFFFFFFF);  // handlers are this program's routines
        rt::setSegmentBoundsOverride(&bounds);
        // Reads the description, builds the classes and items, and delivers Open to the
        // application object.
        rt::runtimeInit(data.at(description));
    }
};

TEST_F(RuntimeInitTest, TheLastApplicationSubclassGetsTheOpenEvent) {
    struct Case {
        const char* what;
        std::vector<int> classes;  // -1: reference to Application; 0..: defined with Open handler A/B by value
        const char* appClass;
        std::string openedBy;
    };
    // Classes: index 0 is always the reference to the built-in Application.
    const Case cases[] = {
        {"no application class", {}, "Application", ""},
        {"one", {'A'}, "App1", "A"},
        {"the later of two wins", {'A', 'B'}, "App2", "B"},
        {"a plain class after the application class", {'A', 0}, "App1", "A"},
    };
    for (const Case& c : cases) {
        // Runs SetUp again per case to clear the recorded calls and reset the runtime.
        SetUp();
        std::vector<uint32_t> classes = {reference("Application")};
        int n = 0;
        for (int k : c.classes) {
            ++n;
            // n counts every entry, so in {'A', 0} the second class is Plain, and App classes take
            // superclass 0, the Application reference.
            std::string name = k ? "App" + std::to_string(n) : "Plain";
            classes.push_back(k ? defined(name.c_str(), 0, k == 'A' ? openA : openB)
                                : defined(name.c_str(), -1, nullptr, 24));
        }
        init(classes);
        ObjectInstance* app = getAppObject();
        ASSERT_NE(app, nullptr) << c.what;
        EXPECT_EQ(rt::strView(app->cls->name), c.appClass) << c.what;
        std::string by;
        // Every recorded call must have received the application object; with two subclasses only
        // B's runs, so only the last one gets Open.
        for (auto& [who, object] : opened) {
            by += who;
            EXPECT_EQ(object, app);
        }
        EXPECT_EQ(by, c.openedBy) << c.what;
        // getAppObject added a reference, which the unlock below drops.
        EXPECT_EQ(app->refCount, 2);  // the runtime's and ours
        RuntimeUnlockObject(app);
    }
}

TEST_F(RuntimeInitTest, ProjectItemsFillTheObjectTableAndVariables) {
    uint32_t variable = data.add(0);
    PackedBytes settings;
    // The assertions below tie the second number to scriptCode, the fourteen strings to the
    // runtime messages and the four strings before them to the one file type.
    settings.boolean(false).number(0).number(21).integer(1);
    settings.string("Text").string("ttxt").string("TEXT").string(".txt;.text");  // one file type
    settings.integer(14);
    for (int i = 0; i < 14; ++i) settings.string("text " + std::to_string(i));
    settings.boolean(false).string("Title");
    uint32_t settingsItem = data.add({4, 0, static_cast<uint32_t>(settings.bytes.size())});
    data.addBytes(settings.bytes);
    std::vector<uint32_t> items = {
        data.add({6, 0x12345678}),
        0,  // null: skipped
        data.add({5, 1, variable}),
        settingsItem,
        data.add({8, 7}),
        data.add({77, 1}),  // unknown kind: skipped
        data.add({1, 5, 0}),  // picture, movie, cursor, database: objects of their built-in classes
        data.add({3, 6}),
        data.add({9, 128}),
        data.add({10, 0, variable, 0, 0}),
    };
    init({reference("Application"), defined("Thing", -1, nullptr, 32)}, items);

    // Object numbers are item positions plus 1: position 0 is object 1, the null item gives 2, the
    // unknown kind 6, and no item exists as 0 or 99.
    EXPECT_EQ(RuntimeProjectObject(0), nullptr);
    EXPECT_EQ(RuntimeProjectObject(2), nullptr);
    EXPECT_EQ(RuntimeProjectObject(6), nullptr);
    EXPECT_EQ(RuntimeProjectObject(99), nullptr);
    ObjectInstance* plain = RuntimePictureReference(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->cls, rt::projectItemClass(6));
    // The item's value word is kept in the object's fifth word.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(plain)[4], 0x12345678u);
    RuntimeUnlockObject(plain);
    ObjectInstance* eight = RuntimeProjectObject(5);
    ASSERT_NE(eight, nullptr);
    // Position 4, so object 5.
    EXPECT_EQ(eight->cls, rt::projectItemClass(8));
    RuntimeUnlockObject(eight);

    const ClassRecord* builtIn[] = {rt::pictureClass(), rt::movieClass(), rt::mouseCursorClass(), rt::databaseClass()};
    for (int i = 0; i < 4; ++i) {
        ObjectInstance* object = RuntimeProjectObject(7 + i);
        ASSERT_NE(object, nullptr) << "item " << 7 + i;
        EXPECT_EQ(object->cls, builtIn[i]);
        RuntimeUnlockObject(object);
    }

    // The kind 5 item stored a new object of class 1, Thing, into the image's variable.
    auto* thing = reinterpret_cast<ObjectInstance*>(*data.at(variable));
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(rt::strView(thing->cls->name), "Thing");
    EXPECT_EQ(thing->refCount, 1);  // held by the image's variable alone

    // Settings: the first twelve messages, the script code.
    EXPECT_EQ(rt::strView(rt::runtimeMessage(11)), "text 11");
    // Fourteen strings were packed, but only messages 0 to 11 are kept.
    EXPECT_EQ(rt::runtimeMessage(12), nullptr);
    EXPECT_EQ(rt::runtimeSettings().scriptCode, 21u);
    EXPECT_FALSE(rt::runtimeSettings().mdiMode);
    // The file types reach the folder items: name, creator, type, extensions.
    ASSERT_EQ(rt::projectFileTypes().size(), 1u);
    EXPECT_EQ(rt::projectFileTypes()[0].name, "Text");
    EXPECT_EQ(rt::projectFileTypes()[0].macCreator, "ttxt");
    EXPECT_EQ(rt::projectFileTypes()[0].macType, "TEXT");
    // The uppercase extension still matches ".text" from the semicolon-separated list.
    EXPECT_EQ(rt::fileTypeNameForPath("C:\\notes.TEXT"), "Text");
    // TearDown does not reset the file types, so this test clears them itself.
    rt::setProjectFileTypes({});
}

TEST_F(RuntimeInitTest, ClassPassFixesForwardInterfacesAndInstanceSizes) {
    // Class 0 implements interface 2, described after it; class 1 claims a
    // smaller size than its superclass 0.
    uint32_t runName = data.addString("Run");
    // Size 40, no superclass, hooks 0, one interface (index 2, not yet read at this point) and one
    // method Run with someMethod as its code.
    uint32_t c0 = data.add({0, 40, data.addString("Base"), 0xFFFFFFFF, 0, 0, 1, 2, 1, runName,
                            reinterpret_cast<uint32_t>(someMethod), 0, 0, 0});
    uint32_t c1 = defined("Derived", 0, nullptr, 20);
    uint32_t c2 = data.add({0, 24, data.addString("Runnable"), 0xFFFFFFFF, 0, 1, 0, 1, runName, 0, 0, 0});
    init({c0, c1, c2});
    ClassRecord* base = rt::classAt(0);
    ClassRecord* derived = rt::classAt(1);
    ClassRecord* runnable = rt::classAt(2);
    ASSERT_TRUE(base && derived && runnable);
    EXPECT_EQ(derived->superclass, base);
    // Derived claimed 20 but gets its superclass's 40.
    EXPECT_EQ(derived->instanceSize, 40);
    EXPECT_TRUE(rt::classIsa(derived, runnable));
    ObjectInstance* object = RuntimeNewObject(1);
    // Looking the method up through a Derived object reaches Base's Run code, so the interface
    // Base implements carries over to Derived.
    EXPECT_EQ(FindInterfaceVTableCode(object, 1, 2), reinterpret_cast<void*>(someMethod));
    RuntimeUnlockObject(object);
}

TEST_F(RuntimeInitTest, ASuperclassLoopIsRefused) {
    // Builds classes straight from descriptors, with Egg's superclass Hen and Hen's superclass
    // Egg.
    std::vector<rt::ClassDescriptor> classes(2);
    classes[0].name = rt::Str("Egg");
    classes[0].instanceSize = 24;
    classes[0].superclassIndex = 1;
    classes[1].name = rt::Str("Hen");
    classes[1].instanceSize = 24;
    classes[1].superclassIndex = 0;
    EXPECT_NE(rt::buildProjectClasses(classes).find("superclass chain loops"), std::string::npos);
    // Break the loop again: the class records stay in the process.
    rt::classAt(0)->superclass = nullptr;
}

TEST_F(RuntimeInitTest, AnUnknownClassReferenceLeavesItsEntryEmpty) {
    // An unknown reference does not stop the init; its entry stays null, and the Application
    // reference resolves to the built-in class.
    init({reference("NoSuchClass"), reference("Application")});
    EXPECT_EQ(rt::classAt(0), nullptr);
    EXPECT_EQ(rt::classAt(1), rt::applicationClass());
}

}  // namespace
