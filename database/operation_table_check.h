// Operation tables and cursors come from plug-ins: before the runtime calls
// through a table it makes sure the table is one (format word 4, every word it
// may read present, every operation pointing at code), and before it hands
// an engine's result to the application it makes sure that is a
// DatabaseCursor. A refused table or result is reported with the name of the
// module it came from.
#pragma once

#include <string>

#include "database/engine_operations.h"

namespace rt::db {

// Empty when the table is sound, else why it is refused ("format word 3, expected 4").
// Tables that passed once are remembered.
std::string checkEngineTable(OperationTable table);
std::string checkCursorTable(OperationTable table);

// The file name of the module (DLL or executable) holding the address, or
// "an unknown module".
std::string moduleNameOf(const void* address);

// True when p is a live object whose class record looks like one.
bool looksLikeObject(const void* p);

}  // namespace rt::db
