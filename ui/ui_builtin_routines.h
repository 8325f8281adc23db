// The routines that the window layer's built-in classes name by text in their class
// tables (windows, controls, timers, graphics, pictures, cursors, menus, edit fields, list boxes and the data binders): handed to the class registry at start-up.
#pragma once

#include <span>

#include "object/builtin_routines.h"

namespace rt {

std::span<const NamedRoutine> uiBuiltinRoutines();

}  // namespace rt
