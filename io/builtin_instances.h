// Instances of the built-in classes this folder implements, and typed access
// to their fields (offsets from object/builtin_layouts.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "object/object.h"

namespace rt {

// A new instance of the named built-in class. The classes are built first when
// nothing has built them yet, so that entry points work before start-up too.
ObjectInstance* newBuiltIn(std::string_view className);
ClassRecord* builtInClassReady(std::string_view className);

template <typename T>
T fieldAt(const ObjectInstance* o, int32_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(o) + offset, sizeof value);
    return value;
}

template <typename T>
void setFieldAt(ObjectInstance* o, int32_t offset, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(o) + offset, &value, sizeof value);
}

}  // namespace rt
