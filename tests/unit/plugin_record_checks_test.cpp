// What the runtime does with the words of a plug-in's registration records
// that it calls through or writes into: a routine must be code of a loaded
// module, and the runtime writes (event slots, a control's data offset) only
// into the plug-in module's own data, so that a record count running past its
// array cannot make it write into a neighbouring heap block.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "plugins/plugin_definitions.h"
#include "plugins/plugin_registry.h"
#include "plugins/registration_entry_points.h"

namespace {

extern "C" void checkedRoutine() {}
int hookCalls = 0;
extern "C" void countingHook(ObjectInstance*) { ++hookCalls; }

constexpr uint32_t kGuard = 0x5AFE5AFE;
void* const kAutomatic = reinterpret_cast<void*>(kAutomaticAccessor);
void* const kRoutine = reinterpret_cast<void*>(&checkedRoutine);

// Two events followed by what a heap neighbour may hold: a word that points
// at a valid declaration, then a word of someone else's.
struct EventsAndNeighbour {
    PluginEventDefinition events[2];
    const char* strayDeclaration;
    uint32_t neighbourWord;
};

// The same layout in the program's own data: for a plug-in whose module is
// the program, this is the plug-in's data.
EventsAndNeighbour staticRecords;

struct PluginRecordChecks : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
        (void)ready;
    }
    // A plug-in record outside the loaded list whose module is this program.
    rt::plugins::PluginRecord record;
    PluginRecordChecks() {
        record.path = "record checks";
        record.module = GetModuleHandleA(nullptr);
    }
    void registering(const std::function<void()>& calls) {
        rt::plugins::setCurrentPlugin(&record);
        RegisterPluginVersion(4);
        calls();
        rt::plugins::setCurrentPlugin(nullptr);
    }
    // Diagnostics added while `calls` ran.
    std::vector<std::string> diagnosticsOf(const std::function<void()>& calls) {
        const size_t before = rt::plugins::diagnostics().size();
        registering(calls);
        const auto& all = rt::plugins::diagnostics();
        return {all.begin() + before, all.end()};
    }
    static bool mentions(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    static ClassRecord* newClass(const char* name) {
        static std::vector<PluginClassDefinition> keep;  // registered records stay
        keep.reserve(64);
        keep.push_back({0, name, {}, nullptr, nullptr});
        PluginRegisterClass(&keep.back());
        return rt::plugins::findRegisteredClass(name);
    }
    static bool hasMethod(const ClassRecord* cls, const char* name) {
        for (const MethodNode* m = cls->methods.first; m; m = m->next)
            if (rt::strView(m->name) == name) return true;
        return false;
    }
    static bool hasProperty(const ClassRecord* cls, const char* name) {
        for (const PropertyNode* p = cls->properties.first; p; p = p->next)
            if (rt::strView(p->name) == name) return true;
        return false;
    }
};

void fillEvents(EventsAndNeighbour& r) {
    r.events[0] = {"Changed(n As Integer)", nullptr};
    r.events[1] = {"Closing As Boolean", nullptr};
    r.strayDeclaration = "Stray";
    r.neighbourWord = kGuard;
}

// The campaign's crash: an event count of 3 for a 2-entry array in the heap
// made the runtime take the next two words for a third event and write its
// node over the neighbour's word (a heap block header, in the campaign).
TEST_F(PluginRecordChecks, EventCountPastTheArrayWritesNothingOutsideThePluginsData) {
    struct Case {
        const char* label;
        EventsAndNeighbour* records;
        bool slotsWritten;
    };
    auto* heapRecords = new EventsAndNeighbour;  // kept: the runtime may hold pointers into it
    const Case cases[] = {{"records in the heap", heapRecords, false},
                          {"records in the plug-in's data", &staticRecords, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fillEvents(*c.records);
        static std::vector<std::string> names;
        names.reserve(8);
        names.push_back("OverrunEvents" + std::to_string(n++));
        PluginClassExtension extension{};
        extension.className = names.back().c_str();
        extension.events = c.records->events;
        extension.eventCount = 3;
        ClassRecord* cls = nullptr;
        auto lines = diagnosticsOf([&] {
            cls = newClass(names.back().c_str());
            PluginRegisterClassExtension(&extension);
        });
        ASSERT_NE(cls, nullptr);
        int events = 0;
        for (EventDefinition* e = cls->eventDefinitions.first; e; e = e->next) ++events;
        EXPECT_EQ(events, 3);  // the declarations all parse; they are registered
        if (c.slotsWritten) {
            EXPECT_NE(c.records->events[0].eventSlot, nullptr);
            EXPECT_NE(c.records->events[1].eventSlot, nullptr);
            EXPECT_FALSE(mentions(lines, "Invalid plugin event slot"));
        } else {
            EXPECT_EQ(c.records->neighbourWord, kGuard) << "the runtime wrote into the neighbour";
            EXPECT_EQ(c.records->events[0].eventSlot, nullptr);
            EXPECT_TRUE(mentions(lines, "Invalid plugin event slot: Stray of " + names.back())) << lines.size();
        }
    }
}

// Every routine word that is not code drops what names it, with a word;
// the record bytes in the campaign's crash (0x656D8FD6) are one such word.
TEST_F(PluginRecordChecks, RoutinesThatAreNotCodeAreRefused) {
    static char recordBytes[16] = "record bytes";
    void* const notCode[] = {reinterpret_cast<void*>(0x656D8FD6), recordBytes, new int(0),
                             reinterpret_cast<void*>(uintptr_t(0x2FA))};
    int n = 0;
    for (void* bad : notCode) {
        SCOPED_TRACE(std::to_string(reinterpret_cast<uintptr_t>(bad)));
        const std::string tag = std::to_string(n++);
        static std::vector<std::string> texts;
        texts.reserve(64);
        auto keep = [&](std::string s) { texts.push_back(std::move(s)); return texts.back().c_str(); };

        // A class whose constructor or destructor is not code is refused.
        for (int which = 0; which < 2; ++which) {
            auto* definition = new PluginClassDefinition{0, keep("BadHook" + tag + "_" + std::to_string(which)), {},
                                                         which == 0 ? bad : nullptr, which == 1 ? bad : nullptr};
            auto lines = diagnosticsOf([&] { PluginRegisterClass(definition); });
            EXPECT_EQ(rt::plugins::findRegisteredClass(definition->name), nullptr);
            EXPECT_TRUE(mentions(lines, "constructor or destructor is not code"));
        }

        // Members: each bad word drops its own member; the sound ones stay.
        ClassRecord* cls = nullptr;
        auto* properties = new PluginPropertyDefinition[3]{
            {0, "Good", "Integer", 0, kAutomatic, kAutomatic, 0, {}},
            {0, "BadGetter", "Integer", 0, bad, nullptr, 0, {}},
            {0, "BadSetter", "Integer", 0, kRoutine, bad, 0, {}}};
        auto* methods = new PluginMethodDefinition[4]{{kRoutine, nullptr, "Fine(n As Integer)"},
                                                      {bad, nullptr, "BadFirst"},
                                                      {kRoutine, bad, "BadSecond"},
                                                      {nullptr, nullptr, "NoRoutine"}};
        PluginClassExtension extension{};
        extension.className = keep("Members" + tag);
        extension.properties = properties;
        extension.propertyCount = 3;
        extension.methods = methods;
        extension.methodCount = 4;
        auto lines = diagnosticsOf([&] {
            cls = newClass(extension.className);
            PluginRegisterClassExtension(&extension);
        });
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(hasProperty(cls, "Good"));
        EXPECT_TRUE(hasMethod(cls, "Fine"));
        for (const char* dropped : {"BadGetter", "BadSetter"}) {
            EXPECT_FALSE(hasProperty(cls, dropped)) << dropped;
            EXPECT_TRUE(mentions(lines, std::string("Invalid plugin property routine: ") + dropped)) << dropped;
        }
        for (const char* dropped : {"BadFirst", "BadSecond", "NoRoutine"}) {
            EXPECT_FALSE(hasMethod(cls, dropped)) << dropped;
            EXPECT_TRUE(mentions(lines, std::string("Invalid plugin method routine: ") + dropped)) << dropped;
        }

        // A global method and a data source.
        const std::string global = "BadGlobal" + tag;
        auto* method = new PluginMethodDefinition{bad, nullptr, keep(global + "(x As Integer)")};
        lines = diagnosticsOf([&] {
            PluginRegisterMethod(method);
            RegisterDataSource(keep("BadSource" + tag), bad);
        });
        EXPECT_EQ(rt::plugins::resolveDeferredSymbol('M', "", global), nullptr);
        EXPECT_TRUE(mentions(lines, "Invalid plugin method routine: " + global));
        EXPECT_TRUE(mentions(lines, "Invalid plugin data source"));
        for (const auto& source : rt::plugins::dataSources()) EXPECT_NE(source.name, "BadSource" + tag);

        // A control's behaviour entries that are not code are cleared; the
        // control itself is registered.
        auto* behaviour = new PluginControlBehaviour{};
        behaviour->constructed = kRoutine;
        behaviour->draw = bad;
        behaviour->notification = bad;
        auto* control = new PluginControlDefinition{};
        control->version = 3;
        control->name = keep("BadBehaviour" + tag);
        control->behaviour = behaviour;
        lines = diagnosticsOf([&] { PluginRegisterControl(control); });
        ClassRecord* controlClass = rt::plugins::findRegisteredControl(control->name);
        ASSERT_NE(controlClass, nullptr);
        const rt::plugins::PluginClassEntry* entry = rt::plugins::entryForClass(controlClass);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->behaviour, nullptr);
        EXPECT_EQ(entry->behaviour->constructed, kRoutine);
        EXPECT_EQ(entry->behaviour->draw, nullptr);
        EXPECT_EQ(entry->behaviour->notification, nullptr);
        EXPECT_TRUE(mentions(lines, "entry at offset 8 is not code"));
        EXPECT_TRUE(mentions(lines, "entry at offset 52 is not code"));
        // The heap definition is not the plug-in's data: its offset word stays.
        EXPECT_EQ(control->dataOffset, 0);
        // An instance runs the constructed hook and nothing that was refused.
        ObjectInstance* instance = rt::newObject(controlClass);
        ASSERT_NE(instance, nullptr);
        rt::unlockObject(instance);
    }
}

// A plug-in may build its records in memory it later reuses: what the runtime
// calls afterwards comes from what it took at registration, not from the
// plug-in's memory as it is now.
TEST_F(PluginRecordChecks, BehaviourTakenAtRegistrationOutlivesThePluginsTable) {
    auto* behaviour = new PluginControlBehaviour{};
    behaviour->constructed = reinterpret_cast<void*>(&countingHook);
    behaviour->destroying = reinterpret_cast<void*>(&countingHook);
    auto* control = new PluginControlDefinition{};
    control->version = 3;
    control->name = "ReusedBehaviour";
    control->behaviour = behaviour;
    registering([&] { PluginRegisterControl(control); });
    ClassRecord* cls = rt::plugins::findRegisteredControl("ReusedBehaviour");
    ASSERT_NE(cls, nullptr);
    // The plug-in's table now holds record bytes.
    std::memset(behaviour, 0x65, sizeof *behaviour);
    hookCalls = 0;
    ObjectInstance* instance = rt::newObject(cls);
    ASSERT_NE(instance, nullptr);
    rt::unlockObject(instance);
    EXPECT_EQ(hookCalls, 2);
}

}  // namespace
