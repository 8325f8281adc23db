// Naming the runtime's routines from the executable's own symbol table, as a
// crash report does: linker names made readable, and addresses inside this
// very test program named by the routine that holds them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "loader/runtime_symbols.h"

namespace {

// One case pairs a linker symbol with the exact text demangleRoutineName is expected to write for
// it.
struct DemangleCase {
    const char* linkerName;
    const char* readable;
};

// Plain C names lose their leading underscore and stdcall names keep their @16 suffix. Mangled
// names become qualified names: C2 is rendered as the class name, D1 as "~" plus the class, and K
// (const) and L (internal linkage) add nothing. A template argument list stops the name, which
// then ends in "::...".
TEST(RuntimeSymbols, LinkerNamesBecomeQualifiedRoutineNames) {
    const DemangleCase cases[] = {
        {"_RuntimeMsgBox", "RuntimeMsgBox"},                                  // C entry point
        {"_WinMain@16", "WinMain@16"},                                        // stdcall
        {"__ZN2rt10lockObjectEP14ObjectInstance", "rt::lockObject"},
        {"__ZN2rt12_GLOBAL__N_16unwindEP14ObjectInstancej", "rt::(anonymous)::unwind"},
        {"__ZNK2rt2db6Cursor4nameEv", "rt::db::Cursor::name"},               // const member
        {"__ZN2rt4TextC2EPcj", "rt::Text::Text"},                             // constructor
        {"__ZN2rt10ReportFileD1Ev", "rt::ReportFile::~ReportFile"},           // destructor
        {"__ZL6helperv", "helper"},                                           // internal linkage
        {"__ZNSt6vectorIiSaIiEE9push_backEOi", "std::vector::..."},          // template: components so far
        {"__ZN2rt3cmpIiEEbT_S1_", "rt::cmp::..."},
    };
    for (const DemangleCase& c : cases) {
        // Every readable name above fits in kRoutineNameLength, so no case is cut short.
        char out[rt::kRoutineNameLength];
        rt::demangleRoutineName(c.linkerName, out, sizeof out);
        EXPECT_STREQ(out, c.readable) << c.linkerName;
    }
}

// With an 8-byte buffer, 7 characters and the terminator fit, so "rt::(anonymous)::unwind" is cut
// to "rt::(an".
TEST(RuntimeSymbols, NamesCutAtTheBufferEnd) {
    char out[8];
    rt::demangleRoutineName("__ZN2rt12_GLOBAL__N_16unwindEv", out, sizeof out);
    EXPECT_STREQ(out, "rt::(an");
}

// The addresses are offsets from the module base that GetModuleHandleA(nullptr) returns, not
// absolute addresses. The +3 and +5 cases fall inside a routine rather than at its start, so the
// lookup must name the routine that contains an address, not only one that begins there.
TEST(RuntimeSymbols, AddressesInsideThisProgramAreNamedByTheirRoutine) {
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    const auto demangle = reinterpret_cast<uintptr_t>(&rt::demangleRoutineName);
    const auto find = reinterpret_cast<uintptr_t>(&rt::findRuntimeRoutines);
    const uint32_t addresses[] = {uint32_t(demangle - base), uint32_t(demangle - base + 3), uint32_t(find - base + 5)};
    rt::RoutineName names[3];
    ASSERT_TRUE(rt::findRuntimeRoutines(exe, addresses, names, 3));
    EXPECT_STREQ(names[0].text, "rt::demangleRoutineName");
    EXPECT_STREQ(names[1].text, "rt::demangleRoutineName");
    EXPECT_STREQ(names[2].text, "rt::findRuntimeRoutines");
}

// A file that cannot be opened makes the lookup return false, and the test expects the name's text
// to be left empty.
TEST(RuntimeSymbols, AMissingExecutableNamesNothing) {
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    const uint32_t address = 0x1000;
    rt::RoutineName name;
    EXPECT_FALSE(rt::findRuntimeRoutines((std::string(system) + "\\no_such_file.exe").c_str(), &address, &name, 1));
    EXPECT_STREQ(name.text, "");
}

}  // namespace
