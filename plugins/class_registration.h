// Registering plug-in classes, class extensions and controls for the current
// plug-in. Each returns the class record it made or extended, or null when the
// registration was dropped (the reason goes to the diagnostics).
#pragma once

#include "object/class_record.h"
#include "plugins/plugin_definitions.h"
#include "plugins/plugin_registry.h"

namespace rt::plugins {

ClassRecord* registerPluginClass(PluginRecord* plugin, const PluginClassDefinition* definition);
ClassRecord* registerClassExtension(PluginRecord* plugin, const PluginClassExtension* extension);
// Any definition version: 1 is converted, 3 and 4 are registered, others dropped.
ClassRecord* registerControl(PluginRecord* plugin, void* definition);

}  // namespace rt::plugins
