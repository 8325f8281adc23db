/*
 * Pairs each routine name used as text in the built-in class tables with that routine's address,
 * cast to void*, in one static table.
 */
#include "library/library_builtin_routines.h"

#include "library/collection.h"
#include "library/memory_block.h"
#include "library/object_cursor.h"
#include "library/variant.h"

namespace rt {
namespace {

const NamedRoutine kRoutines[] = {
    {"variantDestructor", reinterpret_cast<void*>(&variantDestructor)},
    {"collectionDestructor", reinterpret_cast<void*>(&collectionDestructor)},
    {"memoryBlockDestructor", reinterpret_cast<void*>(&memoryBlockDestructor)},
    {"objectCursorCountGetter", reinterpret_cast<void*>(&objectCursorCountGetter)},
    {"ObjectCursorNextObject", reinterpret_cast<void*>(&ObjectCursorNextObject)},
    {"ObjectCursorGetItem", reinterpret_cast<void*>(&ObjectCursorGetItem)},
    {"objectCursorDestructor", reinterpret_cast<void*>(&objectCursorDestructor)},
};

}  // namespace

// The span views the static array directly, so it stays valid for the whole run and nothing is
// copied.
std::span<const NamedRoutine> libraryBuiltinRoutines() { return kRoutines; }

}  // namespace rt
