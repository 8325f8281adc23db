#include "library/library_builtin_routines.h"

#include "library/collection.h"
#include "library/memory_block.h"
#include "library/variant.h"

namespace rt {
namespace {

const NamedRoutine kRoutines[] = {
    {"variantDestructor", reinterpret_cast<void*>(&variantDestructor)},
    {"collectionDestructor", reinterpret_cast<void*>(&collectionDestructor)},
    {"memoryBlockDestructor", reinterpret_cast<void*>(&memoryBlockDestructor)},
};

}  // namespace

std::span<const NamedRoutine> libraryBuiltinRoutines() { return kRoutines; }

}  // namespace rt
