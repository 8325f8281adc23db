// The routines that the database layer's built-in classes name by text in their class
// tables (Database, DatabaseCursor, DatabaseRecord, ScrollableCursor and DatabaseQuery): handed to the class registry at start-up.
#pragma once

#include <span>

#include "object/builtin_routines.h"

namespace rt {

std::span<const NamedRoutine> databaseBuiltinRoutines();

}  // namespace rt
