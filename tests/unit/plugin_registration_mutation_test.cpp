// Damaged plug-in registration records: 10,000 seeded mutations of one set of
// records of every kind a plug-in registers (a class, its class extension
// with properties, methods and events, a global method, a control definition
// of version 4 with its behaviour table, named routines and interface list, a
// version-1 control definition and a version-1 global method), bytes and words
// anywhere in them and in the strings they point at (pointers and counts
// included), handed to the registration routines as a loading plug-in would.
// What is sound is registered; a class or control refused leaves a diagnostic;
// never a crash or a hang. Half of the record sets lie in a plug-in DLL's own
// data (as static records do), half in the heap, where the runtime must not
// write. REGISTRATION_MUTATION_SEED replays a run.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "object/class_registry.h"
#include "object/memory.h"
#include "plugins/plugin_definitions.h"
#include "plugins/plugin_memory.h"
#include "plugins/plugin_registry.h"
#include "plugins/registration_entry_points.h"
#include "plugin_test_support.h"
#include "../campaign_seed.h"

namespace {

extern "C" void mutationDummyRoutine() {}

constexpr int kTexts = 21;

// One set of records with the strings they name, laid out together; the
// runtime keeps pointers into registered records, so sets are never freed.
struct Arena {
    char text[kTexts][48];
    PluginPropertyDefinition properties[3];
    PluginMethodDefinition methods[2];
    PluginEventDefinition events[2];
    PluginClassDefinition cls;
    PluginClassExtension extension;
    PluginMethodDefinition global;
    PluginExportEntry exports[2];
    PluginPropertyDefinition controlProperties[2];
    PluginMethodDefinition controlMethods[1];
    PluginEventDefinition controlEvents[1];
    PluginControlBehaviour behaviour;
    PluginNamedRoutine named[1];
    PluginControlDefinition control;
    PluginV1Property oldProperties[2];
    PluginV1Method oldMethods[1];
    PluginEventDefinition oldEvents[1];
    PluginControlDefinitionV1 oldControl;
    PluginV1Method oldGlobal;

    explicit Arena(int i) {
        std::memset(this, 0, sizeof *this);
        const std::string n = std::to_string(i);
        const std::string strings[kTexts] = {"Mut" + n, "P0", "Integer", "P1", "String", "P2", "Double",
                                             "Compute(n As Integer) As Boolean", "Say(s As String, ByRef t As Double)",
                                             "Changed(n As Integer)", "Closing As Boolean",
                                             "MutGlobal" + n + "(x As Integer) As Integer", "MutCtl" + n, "Level",
                                             "Boolean", "Reset(n As Integer)", "Moved(x As Integer, y As Integer)",
                                             "Tick", "MutOld" + n, "MutOldGlobal" + n + "(s As String)",
                                             "NoSuchInterface, Other"};
        for (int k = 0; k < kTexts; ++k) std::strncpy(text[k], strings[k].c_str(), sizeof text[k] - 1);
        void* automatic = reinterpret_cast<void*>(kAutomaticAccessor);
        for (int k = 0; k < 3; ++k)
            properties[k] = {0, text[1 + 2 * k], text[2 + 2 * k], 0, automatic, automatic, 8 * k, {}};
        void* routine = reinterpret_cast<void*>(&mutationDummyRoutine);
        methods[0] = {routine, nullptr, text[7]};
        methods[1] = {routine, nullptr, text[8]};
        events[0] = {text[9], nullptr};
        events[1] = {text[10], nullptr};
        cls = {0, text[0], {}, nullptr, nullptr};
        extension.className = text[0];
        extension.properties = properties;
        extension.propertyCount = 3;
        extension.methods = methods;
        extension.methodCount = 2;
        extension.events = events;
        extension.eventCount = 2;
        global = {routine, nullptr, text[11]};

        exports[0] = {0, routine, 0};
        exports[1] = {0, routine, 0};
        controlProperties[0] = {0, text[13], text[2], kPropertyRedraws, automatic, automatic, 0, {}};
        controlProperties[1] = {0, text[3], text[14], 0, automatic, automatic, 4, {}};
        controlMethods[0] = {routine, nullptr, text[15]};
        controlEvents[0] = {text[16], nullptr};
        behaviour.constructed = routine;
        behaviour.destroying = routine;
        behaviour.draw = routine;
        behaviour.paneClosed = routine;
        named[0] = {text[17], 1};
        control.version = 4;
        control.name = text[12];
        control.dataSize = 16;
        control.flags = kControlTakesFocus;
        control.properties = controlProperties;
        control.propertyCount = 2;
        control.methods = controlMethods;
        control.methodCount = 1;
        control.events = controlEvents;
        control.eventCount = 1;
        control.behaviour = &behaviour;
        control.namedRoutines = named;
        control.namedRoutineCount = 1;
        control.interfaces = text[20];

        oldProperties[0] = {0, text[13], text[2], 0, 0};
        oldProperties[1] = {0, text[3], text[14], 0, 4};
        oldMethods[0] = {0, text[15]};
        oldEvents[0] = {text[16], nullptr};
        oldControl = {1, text[18], 8, 0, 0, 0, oldProperties, 2, oldMethods, 1, oldEvents, 1, &behaviour, 0};
        oldGlobal = {1, text[19]};
    }
};

// Diagnostics that say a registration was refused, as against the notes that
// a slot or an offset word outside the plug-in's data was left alone.
bool isRefusal(const std::string& line) {
    return line.rfind("Invalid plugin event slot", 0) != 0 && line.find("data offset is not written") == std::string::npos;
}

bool refusalIn(const std::vector<std::string>& all, size_t from) {
    for (size_t k = from; k < all.size(); ++k)
        if (isRefusal(all[k])) return true;
    return false;
}

struct Outcome {
    const char* what;
    int registered = 0, refused = 0, elsewhere = 0;
};

TEST(PluginRegistrationMutation, DamagedRecordsAreDroppedWithADiagnostic) {
    static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
    (void)ready;
    const uint32_t seed = testseed::campaignSeed("REGISTRATION_MUTATION_SEED", "registration mutation");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return n ? rng() % n : 0; };

    const int kMutations = 10000;
    // The plug-in module whose data holds half of the record sets, with a
    // margin before and after them inside its data.
    static HMODULE poolModule = LoadLibraryA(plugtest::pluginPath("record_pool_plugin").c_str());
    ASSERT_NE(poolModule, nullptr);
    auto* pool = reinterpret_cast<unsigned char*>(GetProcAddress(poolModule, "recordPool"));
    auto* poolSize = reinterpret_cast<unsigned*>(GetProcAddress(poolModule, "recordPoolSize"));
    ASSERT_TRUE(pool && poolSize);
    const size_t margin = 64 * 1024;
    static size_t poolUsed = margin;  // the test may run more than once in a process
    ASSERT_LE(poolUsed + (kMutations / 2 + 2) * sizeof(Arena) + margin, *poolSize);

    // A plug-in record of its own, outside the list of loaded plug-ins.
    static rt::plugins::PluginRecord record;
    record.path = "registration mutations";
    record.module = poolModule;
    static std::vector<std::unique_ptr<Arena>> heapArenas;  // registered records must stay
    auto newArena = [&](int i, bool inPool) -> Arena& {
        if (!inPool) return *heapArenas.emplace_back(std::make_unique<Arena>(i));
        Arena* a = new (pool + poolUsed) Arena(i);
        poolUsed += sizeof(Arena);
        return *a;
    };
    auto registerAll = [&](Arena& a) {
        rt::plugins::setCurrentPlugin(&record);
        RegisterPluginVersion(4);
        RegisterPluginExports(a.exports);
        PluginRegisterClass(&a.cls);
        PluginRegisterClassExtension(&a.extension);
        PluginRegisterMethod(&a.global);
        PluginRegisterControl(&a.control);
        // The same plug-in speaking the first version of the interface.
        RegisterPluginVersion(1);
        PluginRegisterMethod(&a.oldGlobal);
        PluginRegisterControl(&a.oldControl);
        rt::plugins::setCurrentPlugin(nullptr);
    };
    const auto& diagnostics = rt::plugins::diagnostics();
    for (bool inPool : {true, false}) {
        Arena& a = newArena(inPool ? -1 : -2, inPool);
        const size_t before = diagnostics.size();
        registerAll(a);
        EXPECT_NE(rt::plugins::findRegisteredClass(a.text[0]), nullptr);
        EXPECT_NE(rt::plugins::findRegisteredControl(a.text[12]), nullptr);
        EXPECT_NE(rt::plugins::findRegisteredControl(a.text[18]), nullptr);
        // In the heap, only the notes that slots and offset words were left alone.
        for (size_t k = before; k < diagnostics.size(); ++k)
            if (inPool || isRefusal(diagnostics[k])) ADD_FAILURE() << "the sound records: " << diagnostics[k];
        if (inPool) {
            EXPECT_NE(a.events[0].eventSlot, nullptr);
            EXPECT_EQ(a.control.dataOffset, 92);
            EXPECT_EQ(a.oldControl.dataOffset, 92);
        } else {
            EXPECT_EQ(a.events[0].eventSlot, nullptr);
            EXPECT_EQ(a.control.dataOffset, 0);
        }
    }

    Outcome outcomes[] = {{"classes"}, {"controls"}, {"version-1 controls"}};
    int diagnosed = 0;
    for (int i = 0; i < kMutations; ++i) {
        Arena& a = newArena(i, i % 2 == 0);
        const std::string names[3] = {a.text[0], a.text[12], a.text[18]};
        auto* bytes = reinterpret_cast<uint8_t*>(&a);
        const uint32_t recordsAt = sizeof a.text;
        std::string what;
        for (uint32_t n = 1 + pick(3); n > 0; --n) {
            if (pick(3) == 0) {  // a string changed or cut
                uint32_t k = pick(kTexts), at = pick(47);
                a.text[k][at] = char(pick(4) ? 0 : rng());
                what += " string " + std::to_string(k) + " at " + std::to_string(at);
            } else if (pick(2)) {  // a word of a record set to an odd value
                uint32_t at = recordsAt + 4 * pick((sizeof a - recordsAt) / 4);
                const uint32_t odd[] = {0, 1, 0xFFFFFFFF, 0xFFFFFFF8, 3, 100000000, 0x10, rng()};
                uint32_t v = odd[pick(8)];
                std::memcpy(bytes + at, &v, 4);
                what += " word " + std::to_string(at - recordsAt) + " = " + std::to_string(v);
            } else {
                uint32_t at = recordsAt + pick(sizeof a - recordsAt);
                bytes[at] = uint8_t(rng());
                what += " byte " + std::to_string(at - recordsAt);
            }
        }
        // The names as the records give them now, read before and after
        // registration (a changed pointer may point at memory that it changes).
        const char* nameWords[3] = {a.cls.name, a.control.name, a.oldControl.name};
        std::string namesBefore[3];
        for (int k = 0; k < 3; ++k) {
            std::string_view text;
            if (rt::plugins::readPluginText(nameWords[k], text)) namesBefore[k] = std::string(text);
        }
        const size_t before = diagnostics.size();
        registerAll(a);
        const bool reported = refusalIn(diagnostics, before);
        diagnosed += reported;
        // Each by the name its (perhaps changed) record now gives: refused
        // only with a word.
        for (int k = 0; k < 3; ++k) {
            auto find = [k](std::string_view name) {
                if (name.empty()) return static_cast<ClassRecord*>(nullptr);
                return k == 0 ? rt::plugins::findRegisteredClass(name) : rt::plugins::findRegisteredControl(name);
            };
            std::string_view after;
            ClassRecord* found = find(namesBefore[k]);
            if (!found && rt::plugins::readPluginText(nameWords[k], after)) found = find(after);
            // A name pointer moved out of the records may point at the
            // runtime's own memory, whose text changes while registering: the
            // name the runtime read is not known then.
            auto* word = reinterpret_cast<const uint8_t*>(nameWords[k]);
            const bool ownText = word >= bytes && word < bytes + sizeof a;
            if (!found && !ownText) {
                outcomes[k].elsewhere++;
                continue;
            }
            (found ? outcomes[k].registered : outcomes[k].refused)++;
            if (!found)
                EXPECT_TRUE(reported) << "mutation " << i << " refused " << outcomes[k].what << " " << names[k]
                                      << " silently:" << what;
        }
    }
    std::printf("%d mutated registrations (seed %u):", kMutations, seed);
    for (const Outcome& o : outcomes)
        std::printf(" %s %d registered, %d refused, %d named from elsewhere;", o.what, o.registered, o.refused,
                    o.elsewhere);
    std::printf(" %d left diagnostics of refusal\n", diagnosed);
}

}  // namespace
