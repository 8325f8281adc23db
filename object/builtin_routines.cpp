#include "object/builtin_routines.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "object/field_accessors.h"
#include "object/process_hooks.h"
#include "object/string_value.h"

namespace rt {
namespace {

// The object runtime's own routines; the layers above add theirs.
const NamedRoutine kObjectRoutines[] = {
    {"intFieldGetter", reinterpret_cast<void*>(&intFieldGetter)},
    {"intFieldSetter", reinterpret_cast<void*>(&intFieldSetter)},
    {"shortFieldGetter", reinterpret_cast<void*>(&shortFieldGetter)},
    {"shortFieldSetter", reinterpret_cast<void*>(&shortFieldSetter)},
    {"byteFieldGetter", reinterpret_cast<void*>(&byteFieldGetter)},
    {"byteFieldSetter", reinterpret_cast<void*>(&byteFieldSetter)},
};

// A function-local static, so the object runtime's table is in place on first use, whichever
// function gets there first; the vector's size stays 1 until a layer adds a table.
std::vector<std::span<const NamedRoutine>>& routineTables() {
    static std::vector<std::span<const NamedRoutine>> tables{std::span<const NamedRoutine>(kObjectRoutines)};
    return tables;
}

RoutineFinder entryPointFinder = nullptr;

// Stand-ins are a fixed pool of distinct functions, each reporting the name it
// was handed out for; the class tables name far fewer missing routines.
constexpr int kStandInCount = 512;
std::array<const char*, kStandInCount> standInNames{};
int standInsUsed = 0;

[[noreturn]] void reportUnavailable(const char* name) {
    std::string text = "The entry point ";
    text += name ? name : "?";
    text += " is not available in this runtime.";
    endProcessWithMessage(text.c_str());
}

template <int I>
void standIn() {
    reportUnavailable(standInNames[I]);
}

template <int... I>
constexpr std::array<void (*)(), sizeof...(I)> makeStandIns(std::integer_sequence<int, I...>) {
    return {&standIn<I>...};
}
// Expands to standIn<0> through standIn<511>, so the pool holds 512 distinct addresses.
const std::array<void (*)(), kStandInCount> kStandIns = makeStandIns(std::make_integer_sequence<int, kStandInCount>());

// Once the pool is full, this one function serves every further name, so unavailableRoutineName
// cannot map it back to a name.
[[noreturn]] void standInsExhausted() { reportUnavailable("(unnamed routine)"); }

}  // namespace

void addBuiltinRoutines(std::span<const NamedRoutine> routines) {
    // Tables are compared by start address only: the same array passed twice is added once, but
    // another array with equal contents is added again.
    for (std::span<const NamedRoutine> table : routineTables())
        if (table.data() == routines.data()) return;
    routineTables().push_back(routines);
}

bool builtinRoutinesAdded() { return routineTables().size() > 1; }

void* findInternalRoutine(std::string_view name) {
    // Tables are searched in the order added, so the object runtime's routine wins over a
    // same-named routine of a later layer.
    for (std::span<const NamedRoutine> table : routineTables())
        for (const NamedRoutine& r : table)
            if (nameEqual(name, r.name)) return r.routine;
    return nullptr;
}

void setEntryPointFinder(RoutineFinder finder) { entryPointFinder = finder; }

void* findEntryPointRoutine(const char* name) { return entryPointFinder && name ? entryPointFinder(name) : nullptr; }

void* unavailableRoutine(const char* name) {
    // A name asked for twice gets the same address back, compared with nameEqual.
    for (int i = 0; i < standInsUsed; ++i)
        if (nameEqual(std::string_view(standInNames[i]), std::string_view(name))) return reinterpret_cast<void*>(kStandIns[i]);
    if (standInsUsed == kStandInCount) return reinterpret_cast<void*>(&standInsExhausted);
    standInNames[standInsUsed] = name;
    return reinterpret_cast<void*>(kStandIns[standInsUsed++]);
}

const char* unavailableRoutineName(const void* routine) {
    for (int i = 0; i < standInsUsed; ++i)
        if (reinterpret_cast<const void*>(kStandIns[i]) == routine) return standInNames[i];
    return nullptr;
}

}  // namespace rt
