// The routines that the input and output layer's built-in classes name by text in their class
// tables (FolderItem, streams, sockets, serial ports, the clipboard, thread objects, note players, printer setup and movies): handed to the class registry at start-up.
#pragma once

#include <span>

#include "object/builtin_routines.h"

namespace rt {

std::span<const NamedRoutine> ioBuiltinRoutines();

}  // namespace rt
