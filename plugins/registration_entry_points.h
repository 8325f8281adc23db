// Entry points by which plug-ins register what they offer.
#pragma once

#include <cstdint>

#include "object/string_value.h"
#include "plugins/plugin_definitions.h"

extern "C" {
void RegisterPluginVersion(int32_t version);
void RegisterPluginExports(const PluginExportEntry* exports);
void PluginRegisterClass(const PluginClassDefinition* definition);
void PluginRegisterClassExtension(const PluginClassExtension* extension);
// Version-1 plug-ins pass {exports index, declaration}; versions 3 and 4
// {routine, second routine, declaration}; other versions are ignored.
void PluginRegisterMethod(const void* definition);
// Any control definition version; the first word tells which.
void PluginRegisterControl(void* definition);
void RegisterDataSource(const char* name, void* factory);
void RegisterDataSourceInterface();
void DesignAddDataSource();
StringValue* PluginDefaultControlFont();
StringValue* PluginDefaultControlCaption();
int32_t PluginDefaultControlFontSize();
void PluginMarkSocketUsage();
StringValue* PluginInterpretConstantValue(StringValue* value);
// The resolver handed to MORXPluginMain: the entry point of that name
// (ASCII case ignored), or 0.
void* pluginResolver(const char* name);
}
