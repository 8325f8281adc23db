// The routines behind plug-in properties whose getter or setter is "automatic":
// they read and write the value at a fixed header + the property's parameter
// within the instance (header 24 for class extensions, 92 for controls).
// String and object values are held with a reference. The redrawing setters
// of controls store the value and then invalidate the control's pane.
#pragma once

#include <cstdint>

#include "object/class_record.h"
#include "object/object.h"
#include "object/string_value.h"

namespace rt::plugins {

struct AutomaticAccessors {
    void* getter = nullptr;  // (instance, parameter) -> value
    void* setter = nullptr;  // (instance, parameter, value)
    int32_t width = 0;       // bytes the value occupies
};

constexpr int32_t kExtensionHeader = 24;

// The accessors for a type (a TypeDescriptor of Integer, Color, Boolean,
// Single, Double or String, or a class record) at that header; false for a
// header or type without them. `redraw` selects the invalidating setters
// (controls only).
bool automaticAccessors(const void* type, int32_t header, bool redraw, AutomaticAccessors& out);

// What the window layer provides for plug-in controls: invalidating a
// control's pane. Unset, the redrawing setters just store.
struct ControlInvalidation {
    void (*invalidate)(void* control) = nullptr;
};
ControlInvalidation& controlInvalidation();

}  // namespace rt::plugins

// The redrawing setters as entry points: (control, parameter, value) stores at
// 92 + parameter and invalidates the control's pane.
extern "C" {
void intInvalidateSetter(void* control, int32_t parameter, int32_t value);
void boolInvalidateSetter(void* control, int32_t parameter, int32_t value);
void stringInvalidateSetter(void* control, int32_t parameter, StringValue* value);
void objInvalidateSetter(void* control, int32_t parameter, ObjectInstance* value);
}
