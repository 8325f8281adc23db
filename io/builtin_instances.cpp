/*
 * Builds the built-in classes on first demand, then looks up or instantiates a class by its name.
 */
#include "io/builtin_instances.h"

#include "object/class_registry.h"

namespace rt {

ClassRecord* builtInClassReady(std::string_view className) {
    if (!builtInClassesBuilt()) buildBuiltInClasses();
    return builtInClass(className);
}

ObjectInstance* newBuiltIn(std::string_view className) { return newObject(builtInClassReady(className)); }

}  // namespace rt
