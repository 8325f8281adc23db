// Routines of built-in classes that are not entry points: the generic field
// accessors, helper methods of the data-binding classes, constructors and
// destructors. The class tables name them; the registry finds them here.
// A Part that builds such a routine adds its row to builtin_routines.cpp.
#pragma once

#include <span>
#include <string_view>

namespace rt {

struct NamedRoutine {
    const char* name;
    void* routine;
};

std::span<const NamedRoutine> internalRoutines();
// Name equality; null when not built.
void* findInternalRoutine(std::string_view name);

// A routine for a name that nothing implements: calling it shows
// "The entry point NAME is not available in this runtime." and ends the
// process as an uncaught exception does. One stand-in per name.
void* unavailableRoutine(const char* name);
// The name a stand-in was made for, or null for any other address.
const char* unavailableRoutineName(const void* routine);

}  // namespace rt
