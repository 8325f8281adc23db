// Loading real plug-in DLLs (built from tests/plugins) through the loader's
// hooks: what they register, how deferred symbols bind to it, instances of
// their classes and controls, and damaged plug-ins and files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <string>

#include "loader/plugin_files.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/type_descriptors.h"
#include "plugins/callback_entry_points.h"
#include "plugins/plugin_registry.h"
#include "plugin_test_support.h"

namespace {

using plugtest::pluginData;

// Loads the test plug-ins once, then hands the loader a file that starts with "MZ" but is no DLL
// and a path in a folder that does not exist, so later tests can look for their diagnostics.
struct PluginLoadingTest : ::testing::Test {
    // Path of the fake DLL in the temp folder, kept so FilesThatAreNoPluginsAreSkipped can match
    // its message.
    static std::string notADll;

    static void SetUpTestSuite() {
        static bool ready = [] {
            plugtest::ensureTestPluginsLoaded();
            char folder[MAX_PATH];
            GetTempPathA(MAX_PATH, folder);
            notADll = std::string(folder) + "plugtest_not_a_dll.dll";
            HANDLE f = CreateFileA(notADll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written;
            // 16 is the length of the text without its terminator.
            WriteFile(f, "MZ but not a DLL", 16, &written, nullptr);
            CloseHandle(f);
            // loadPlugin's result is ignored; these failures are checked only through the
            // diagnostics they leave.
            rt::pluginHooks().loadPlugin(notADll.c_str());
            rt::pluginHooks().loadPlugin("Z:/no/such/folder/plugin.dll");
            return true;
        }();
        (void)ready;
    }

    // The kind letters used here are 'M' for methods and 'G' and 'S' for property reads and
    // writes; an empty class name asks for a global routine.
    static void* symbol(char kind, const char* cls, const char* member) {
        return rt::pluginHooks().resolveDeferredSymbol(kind, cls, member);
    }
    static bool diagnosed(const std::string& text) {
        const auto& all = rt::plugins::diagnostics();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // A prefix match, for messages that continue past the known start.
    static bool diagnosedStart(const std::string& start) {
        for (const auto& d : rt::plugins::diagnostics())
            if (d.rfind(start, 0) == 0) return true;
        return false;
    }
};
std::string PluginLoadingTest::notADll;

TEST_F(PluginLoadingTest, PluginFindsEveryRoutineItAsksForThroughTheResolver) {
    ASSERT_NE(pluginData<int>("widgets_plugin", "resolverFoundAll"), nullptr);
    EXPECT_EQ(*pluginData<int>("widgets_plugin", "resolverFoundAll"), 1);
}

TEST_F(PluginLoadingTest, ClassesAndControlsAreFoundByNameInTheirOwnLists) {
    auto& hooks = rt::pluginHooks();
    // Plug-in classes and controls are looked up case-insensitively, each in its own list, so one
    // list never answers for the other.
    ClassRecord* counter = hooks.findPluginClass("counter");
    ClassRecord* gauge = hooks.findControlClass("GAUGE");
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(hooks.findControlClass("Counter"), nullptr);
    EXPECT_EQ(hooks.findPluginClass("Gauge"), nullptr);
    EXPECT_EQ(rt::findClassByName("Counter"), nullptr);  // not entered among the built-in classes
    EXPECT_EQ(rt::plugins::findClassForPlugins("gauge"), gauge);
    // findClassForPlugins searches the plug-in controls and the built-in classes alike.
    EXPECT_EQ(rt::plugins::findClassForPlugins("PushButton"), rt::builtInClass("PushButton"));
    // The automatic values of the class extension fit into its instances.
    EXPECT_EQ(counter->instanceSize, 32);
    // A control's data begins at byte 92, after the base control part, and its 16 data bytes make
    // the 108-byte instance.
    EXPECT_EQ(gauge->instanceSize, 92 + 16);
    EXPECT_EQ(gauge->superclass, rt::builtInClass("RectControl"));
    EXPECT_EQ(*pluginData<int>("widgets_plugin", "gaugeDataOffset"), 92);
}

TEST_F(PluginLoadingTest, DeferredSymbolsBindToTheRegisteredRoutines) {
    using Add = int (*)(void*, int);
    using Twice = int (*)(int);
    using Shout = StringValue* (*)(StringValue*);
    // adopt hands the new instance's reference to the ObjRef, which releases it at the end of the
    // scope.
    rt::ObjRef counter = rt::ObjRef::adopt(PluginNewInstance("Counter"));
    ASSERT_NE(counter.get(), nullptr);
    auto add = reinterpret_cast<Add>(symbol('M', "Counter", "add"));
    // Class and member names are matched case-insensitively. The 'W' routine is a routine separate
    // from the 'M' one, since the same call returns a different result.
    auto preview = reinterpret_cast<Add>(symbol('W', "COUNTER", "Add"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(preview, nullptr);
    // The constructor sets the count to 100, so adding 5 returns 105.
    EXPECT_EQ(add(counter.get(), 5), 105);
    EXPECT_EQ(preview(counter.get(), 2), 2105);

    // Global routines are asked for with an empty class name; 'M' and 'W' bind two different
    // "twice" routines, so 21 gives 42 and 43.
    auto twice = reinterpret_cast<Twice>(symbol('M', "", "twice"));
    auto twiceSecond = reinterpret_cast<Twice>(symbol('W', "", "Twice"));
    ASSERT_NE(twice, nullptr);
    ASSERT_NE(twiceSecond, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(twiceSecond(21), 43);
    // A full declaration resolves to the same routine as its name alone.
    EXPECT_EQ(symbol('M', "", "Twice(x As Integer) As Integer"), reinterpret_cast<void*>(twice));

    auto shout = reinterpret_cast<Shout>(symbol('M', "", "Shout"));
    ASSERT_NE(shout, nullptr);
    rt::Str in(std::string_view("loud noise"));
    // shout returns a new string whose reference the Str adopts.
    rt::Str out = rt::Str::adopt(shout(in.get()));
    EXPECT_EQ(out.view(), "LOUD NOISE");

    // Not registered, or not of that kind.
    for (auto [kind, cls, member] : {std::tuple{'M', "Counter", "Bad"}, {'M', "Counter", "Worse"},
                                     {'G', "Counter", "Broken"}, {'M', "", "Add"}, {'G', "", "Count"},
                                     {'M', "NoSuchClass", "Add"}, {'Q', "Counter", "Add"}, {'W', "Counter", "Describe"}})
        EXPECT_EQ(symbol(kind, cls, member), nullptr) << kind << cls << "!" << member;
}

TEST_F(PluginLoadingTest, AutomaticAndPluginAccessorsReadAndWriteTheInstance) {
    using IntGet = int32_t (*)(void*, int32_t);
    using IntSet = void (*)(void*, int32_t, int32_t);
    using StrGet = StringValue* (*)(void*, int32_t);
    using StrSet = void (*)(void*, int32_t, StringValue*);
    rt::ObjRef counter = rt::ObjRef::adopt(PluginNewInstance("Counter"));
    auto* bytes = reinterpret_cast<uint8_t*>(counter.get());

    // The second argument is an offset within Counter's data, which begins at byte 24, so Count at
    // 0 is byte 24 and Label at 4 is byte 28.
    auto getCount = reinterpret_cast<IntGet>(symbol('G', "Counter", "Count"));
    auto setCount = reinterpret_cast<IntSet>(symbol('S', "Counter", "Count"));
    EXPECT_EQ(getCount(counter.get(), 0), 100);  // set by the plug-in's constructor
    setCount(counter.get(), 0, -7);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(bytes + 24), -7);

    auto getDoubled = reinterpret_cast<IntGet>(symbol('G', "Counter", "Doubled"));
    auto setDoubled = reinterpret_cast<IntSet>(symbol('S', "Counter", "Doubled"));
    // Doubled is served by plug-in accessors, not a plain field: writing 50 stores 25 in Count,
    // and reading gives it back doubled.
    setDoubled(counter.get(), 2, 50);
    EXPECT_EQ(getCount(counter.get(), 0), 25);
    EXPECT_EQ(getDoubled(counter.get(), 2), 50);

    // String values are held with a reference of their own.
    auto getLabel = reinterpret_cast<StrGet>(symbol('G', "Counter", "Label"));
    auto setLabel = reinterpret_cast<StrSet>(symbol('S', "Counter", "Label"));
    // The new string starts with the test's one reference; storing it adds one (2), reading
    // returns one more (3), and clearing the property with nil gives its reference back (2).
    StringValue* label = rt::strFromC("first label");
    setLabel(counter.get(), 4, label);
    EXPECT_EQ(label->refCount, 2);
    EXPECT_EQ(*reinterpret_cast<StringValue**>(bytes + 28), label);
    rt::Str read = rt::Str::adopt(getLabel(counter.get(), 4));
    EXPECT_EQ(read.view(), "first label");
    EXPECT_EQ(label->refCount, 3);
    setLabel(counter.get(), 4, nullptr);
    EXPECT_EQ(label->refCount, 2);
    // Drops the test's own reference; read still holds one until the end of the test.
    rt::strUnlock(label);

    // A nil instance reads as zero and ignores writes.
    EXPECT_EQ(getCount(nullptr, 0), 0);
    setCount(nullptr, 0, 1);
}

TEST_F(PluginLoadingTest, ControlPropertyAtParameterFourLivesAtByte96) {
    using IntGet = int32_t (*)(void*, int32_t);
    using IntSet = void (*)(void*, int32_t, int32_t);
    // Constructor and destructor calls are counted inside the plug-in and compared to their
    // starting values, since other tests also create gauges.
    int* constructed = pluginData<int>("widgets_plugin", "gaugesConstructed");
    int* destroyed = pluginData<int>("widgets_plugin", "gaugesDestroyed");
    const int before = *constructed, beforeDestroyed = *destroyed;
    {
        rt::ObjRef gauge = rt::ObjRef::adopt(PluginNewInstance("Gauge"));
        ASSERT_NE(gauge.get(), nullptr);
        EXPECT_EQ(*constructed, before + 1);
        auto* bytes = reinterpret_cast<uint8_t*>(gauge.get());
        // Parameter 4 lands at byte 96, that is 92 + 4.
        reinterpret_cast<IntSet>(symbol('S', "Gauge", "Level"))(gauge.get(), 4, 1234);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(bytes + 96), 1234);
        *reinterpret_cast<int32_t*>(bytes + 96) = 77;
        EXPECT_EQ(reinterpret_cast<IntGet>(symbol('G', "Gauge", "Level"))(gauge.get(), 4), 77);
        // The plug-in's own method reaches the same field.
        using Reset = int (*)(void*);
        // Reset zeroes the same field at byte 96.
        EXPECT_EQ(reinterpret_cast<Reset>(symbol('M', "Gauge", "Reset"))(gauge.get()), 1);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(bytes + 96), 0);
    }
    // Leaving the block released the last reference, so the plug-in's destructor ran exactly once.
    EXPECT_EQ(*destroyed, beforeDestroyed + 1);
}

TEST_F(PluginLoadingTest, ControlsGetTheirPaneFactoryNamedRoutinesAndInterfaces) {
    ClassRecord* gauge = rt::pluginHooks().findControlClass("Gauge");
    ASSERT_NE(gauge, nullptr);
    bool createPane = false, resetHook = false;
    // A routine counts only when an entry with its name also has code.
    for (const HandlerNode* h = gauge->eventHandlers.first; h; h = h->next) {
        createPane |= rt::nameEqual(h->name, "CreatePane") && h->code;
        resetHook |= rt::nameEqual(h->name, "ResetHook") && h->code;
    }
    EXPECT_TRUE(createPane);
    EXPECT_TRUE(resetHook);
    // Of the three names, only the interface the control fully implements is added.
    ASSERT_NE(gauge->interfaces.first, nullptr);
    EXPECT_EQ(gauge->interfaces.first->interfaceClass, rt::findClassByName("actionNotificationReceiver"));
    EXPECT_EQ(gauge->interfaces.first->next, nullptr);
    EXPECT_TRUE(diagnosed("Invalid plugin interface: Gauge does not implement actionSource"));

    // The interface tables are built before routines are looked up through them; PerformAction
    // then leaves 1 in Level's field at byte 96.
    rt::buildInterfaceTables();
    rt::ObjRef instance = rt::ObjRef::adopt(PluginNewInstance("Gauge"));
    using Perform = void (*)(void*);
    auto perform = reinterpret_cast<Perform>(GetInterfaceRoutine(instance.get(), "actionNotificationReceiver", "PerformAction"));
    ASSERT_NE(perform, nullptr);
    perform(instance.get());
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(instance.get()) + 96), 1);
}

TEST_F(PluginLoadingTest, EventsAreRegisteredAndHandedBackToThePlugin) {
    ClassRecord* counter = rt::pluginHooks().findPluginClass("Counter");
    // The plug-in stores the EventDefinition it got back when it registered the event; that same
    // object heads Counter's event list.
    auto* slot = *pluginData<EventDefinition*>("widgets_plugin", "changedEventSlot");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(counter->eventDefinitions.first, slot);
    EXPECT_EQ(rt::strView(slot->name), "Changed");
    // As with parsed declarations, the stored parameters run up to, but not including, the closing
    // parenthesis.
    EXPECT_EQ(rt::strView(slot->parameters), "Changed(n As Integer, ByRef total As Double");

    // An application subclass that handles the event.
    static int handled = 0;
    void (*handler)(void*) = [](void*) { ++handled; };
    // The handler is registered as "changed" yet found for the event "Changed", so event names are
    // matched regardless of case.
    ClassRecord* sub = rt::newClassRecord("CounterWithHandler", 32);
    sub->superclass = counter;
    rt::Str name(std::string_view("changed"));
    rt::addEventHandler(sub, name.get(), reinterpret_cast<void*>(handler), 0);
    rt::ObjRef withHandler = rt::ObjRef::adopt(rt::newObject(sub));
    rt::ObjRef without = rt::ObjRef::adopt(rt::newObject(counter));
    // GetEventInstance gives the handler code from the instance's class for that event, and null
    // when the class has none or either argument is null.
    EXPECT_EQ(GetEventInstance(withHandler.get(), slot), reinterpret_cast<void*>(handler));
    EXPECT_EQ(GetEventInstance(without.get(), slot), nullptr);
    EXPECT_EQ(GetEventInstance(nullptr, slot), nullptr);
    EXPECT_EQ(GetEventInstance(withHandler.get(), nullptr), nullptr);
}

TEST_F(PluginLoadingTest, MethodsKeepTheirParsedSignature) {
    ClassRecord* counter = rt::pluginHooks().findPluginClass("Counter");
    const MethodNode* add = nullptr;
    int count = 0;
    for (const MethodNode* m = counter->methods.first; m; m = m->next, ++count)
        if (rt::nameEqual(m->name, "Add")) add = m;
    // count covers every method node, so only Add and one other method remain.
    EXPECT_EQ(count, 2);  // "Bad(x)" and "Worse() As Long" are dropped
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->entry.parameterCount, 1);
    EXPECT_EQ(add->entry.parameters[0].type, &rt::kIntegerType);
    // The stored declaration keeps the parameter's type text at index 1.
    EXPECT_EQ(rt::strView(add->declaration[1]), "Integer");
    EXPECT_TRUE(diagnosed("Invalid plugin method format: Bad(x)"));
    EXPECT_TRUE(diagnosed("Invalid return type: Worse() As Long"));
}

TEST_F(PluginLoadingTest, FirstVersionPluginsRegisterMethodsAndControlsButNoClasses) {
    // A version-1 plug-in registers no classes, so LegacyClass is never found.
    EXPECT_EQ(rt::plugins::findClassForPlugins("LegacyClass"), nullptr);
    using Answer = int (*)();
    auto answer = reinterpret_cast<Answer>(symbol('M', "", "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(symbol('M', "", "Nowhere"), nullptr);  // its export index is out of the table

    // The version-1 control is converted: automatic properties, exports-indexed methods.
    auto* v1 = pluginData<int32_t>("legacy_plugin", "oldGauge");
    ASSERT_NE(v1, nullptr);
    // Word 13 of the int32 record is byte 52 (13 × 4); the loader writes 92 there, the byte where
    // control data starts.
    EXPECT_EQ(v1[13], 92);  // written at offset 52
    ClassRecord* old = rt::pluginHooks().findControlClass("OldGauge");
    ASSERT_NE(old, nullptr);
    // 12 data bytes after byte 92; Ratio, at offset 4, fills the eight bytes 96 to 103.
    EXPECT_EQ(old->instanceSize, 92 + 12);
    rt::ObjRef instance = rt::ObjRef::adopt(rt::newObject(old));
    using DoubleSet = void (*)(void*, int32_t, double);
    using DoubleGet = double (*)(void*, int32_t);
    reinterpret_cast<DoubleSet>(symbol('S', "OldGauge", "Ratio"))(instance.get(), 4, 2.5);
    double stored;
    // memcpy reads the eight bytes without casting the byte pointer to double*.
    std::memcpy(&stored, reinterpret_cast<uint8_t*>(instance.get()) + 96, 8);
    EXPECT_EQ(stored, 2.5);
    EXPECT_EQ(reinterpret_cast<DoubleGet>(symbol('G', "OldGauge", "Ratio"))(instance.get(), 4), 2.5);
    using Ping = int (*)(void*);
    EXPECT_EQ(reinterpret_cast<Ping>(symbol('M', "OldGauge", "Ping"))(instance.get()), 7);
}

TEST_F(PluginLoadingTest, DamagedRegistrationsAreDroppedOneByOne) {
    // The class is still registered even though all of its properties, methods and events were
    // refused.
    ClassRecord* damaged = rt::plugins::findRegisteredClass("Damaged");
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->properties.first, nullptr);
    EXPECT_EQ(damaged->methods.first, nullptr);
    EXPECT_EQ(damaged->eventDefinitions.first, nullptr);
    for (const char* control : {"TwoControl", "NegativeControl"})
        EXPECT_EQ(rt::plugins::findRegisteredControl(control), nullptr) << control;
    // The sound record after all the damaged ones still counts.
    EXPECT_NE(symbol('M', "", "StillHere"), nullptr);
    // Names, counts, data sizes and offsets are checked one by one, and each refusal leaves its
    // own message naming the value at fault.
    for (const char* text : {"Invalid plugin class: no name", "Invalid plugin class extension: no class name",
                             "Invalid plugin class extension: no class NoSuchClass", "Invalid plugin control: no name",
                             "Invalid plugin control: no definition", "Invalid plugin control NegativeControl: data size -4",
                             "Invalid plugin property of Damaged: no name", "Invalid plugin property list of Damaged: count -1",
                             "Invalid plugin property list of Damaged: count 100000000",
                             "Invalid plugin method list of Damaged: count 3", "Invalid plugin event list of Damaged: count 2",
                             "Invalid plugin property offset: Far at -8 of Damaged"})
        EXPECT_TRUE(diagnosed(text)) << text;
}

TEST_F(PluginLoadingTest, FilesThatAreNoPluginsAreSkipped) {
    // A DLL that loads but lacks the expected entry point is reported by its full path.
    EXPECT_TRUE(diagnosed("The plug-in " + plugtest::pluginPath("noentry_plugin") + " has no MORXPluginMain."));
    EXPECT_TRUE(diagnosedStart("The plug-in " + notADll + " could not be loaded"));
    EXPECT_TRUE(diagnosedStart("The plug-in Z:/no/such/folder/plugin.dll could not be loaded"));
    // Only the three real plug-ins got records; none is current any more.
    int records = 0;
    for (auto* p = rt::plugins::firstPlugin(); p; p = p->next) ++records;
    EXPECT_EQ(records, 3);
    EXPECT_EQ(rt::plugins::currentPlugin(), nullptr);
    // Records are listed newest first, so the damaged version-3 plug-in, loaded last, heads the
    // list.
    EXPECT_EQ(rt::plugins::firstPlugin()->apiVersion, 3);  // the damaged one, newest first
    EXPECT_EQ(rt::plugins::firstPlugin()->next->apiVersion, 1);
}

TEST_F(PluginLoadingTest, DataSourcesOpenThroughTheirFactory) {
    char base[16];
    // Only the factory registered for "plugsource" answers, returning a pointer 10 bytes past the
    // buffer it was given; the other two names get null.
    EXPECT_EQ(rt::plugins::openDataSource("plugsource", base, reinterpret_cast<void*>(1)), base + 10);
    EXPECT_EQ(rt::plugins::openDataSource("morxdb", base, nullptr), nullptr);
    EXPECT_EQ(rt::plugins::openDataSource("other", base, nullptr), nullptr);
}

TEST_F(PluginLoadingTest, DatabaseTablesLoseTheirRuntimeOwnedWord) {
    auto* engine = pluginData<uint32_t>("widgets_plugin", "engineTable");
    auto* cursor = pluginData<uint32_t>("widgets_plugin", "cursorTable");
    // Of the engine table's word 1 only the first byte is cleared, while the cursor table's word 1
    // is fully zero; word 0 keeps its value 4.
    EXPECT_EQ(engine[1], 0xFFFFFF00u);  // only the first byte
    EXPECT_EQ(cursor[1], 0u);
    EXPECT_EQ(engine[0], 4u);
}

}  // namespace
