// The routines that the library's built-in classes name by text in their class
// tables (Variant, Collection and MemoryBlock): handed to the class registry at start-up.
#pragma once

#include <span>

#include "object/builtin_routines.h"

namespace rt {

std::span<const NamedRoutine> libraryBuiltinRoutines();

}  // namespace rt
