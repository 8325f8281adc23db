// Adding a plug-in's properties, methods and events to a class record.
// Definitions that do not parse or whose types are unknown are dropped one by
// one (with a diagnostic); the rest are registered.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/class_record.h"
#include "plugins/plugin_definitions.h"

namespace rt::plugins {

// Where automatic accessors keep their values.
struct PropertyStorage {
    int32_t header;      // 24 for class extensions, 92 for controls
    bool control;        // flags bit 0 selects the redrawing setters
    // Bytes after the header that automatic values may use; a negative value
    // lets the class grow to hold them (classes that plug-ins registered).
    int32_t available;
};

// Method entries keep their owning class and result type in these words of
// the 24-word table entry.
constexpr int kOwnerWord = 0;
constexpr int kResultTypeWord = 1;

// An event a plug-in registered: the definition node and its parsed signature.
struct PluginEventNode {
    EventDefinition definition;  // first: the node in the class's event list
    ParameterRecord* parameters;
    int32_t parameterCount;
    const void* resultType;
    ClassRecord* owner;
};

// Routines must be code of a loaded module (automatic accessors aside): a
// member naming anything else is dropped with a diagnostic. Event slots are
// written only inside the plug-in module's own data (see isModuleData).
void registerProperties(ClassRecord* cls, const PluginPropertyDefinition* definitions, int32_t count,
                        const PropertyStorage& storage, HMODULE owner);
void registerMethods(ClassRecord* cls, const PluginMethodDefinition* definitions, int32_t count, HMODULE owner);
void registerEvents(ClassRecord* cls, PluginEventDefinition* definitions, int32_t count, HMODULE owner);

}  // namespace rt::plugins
