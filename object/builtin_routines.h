// Routines of built-in classes that are not entry points: the generic field
// accessors, helper methods of the data-binding classes, constructors and
// destructors. The class tables name them; the registry finds them here.
// Each layer keeps the table of its own routines beside its code
// (database_builtin_routines.cpp and the like).
#pragma once

#include <span>
#include <string_view>

namespace rt {

struct NamedRoutine {
    const char* name;
    void* routine;
};

// Each layer above the object runtime hands over the routines its built-in
// classes name (a table per layer); start-up adds them before the classes are
// built. Adding the same table twice adds it once.
void addBuiltinRoutines(std::span<const NamedRoutine> routines);
bool builtinRoutinesAdded();
// Name equality; null when not built.
void* findInternalRoutine(std::string_view name);

// Class tables also name routines of the runtime's entry-point table, which
// the loader owns; it installs the lookup at start-up.
using RoutineFinder = void* (*)(const char* name);
void setEntryPointFinder(RoutineFinder finder);
void* findEntryPointRoutine(const char* name);

// A routine for a name that nothing implements: calling it shows
// "The entry point NAME is not available in this runtime." and ends the
// process as an uncaught exception does. One stand-in per name.
void* unavailableRoutine(const char* name);
// The name a stand-in was made for, or null for any other address.
const char* unavailableRoutineName(const void* routine);

}  // namespace rt
