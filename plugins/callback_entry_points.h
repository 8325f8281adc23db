// Runtime services that exist for plug-ins: strings and references, new
// instances by class name, event and interface routines, the character set,
// and the database engine/cursor table registration.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

extern "C" {
StringValue* MORXBuildString(const char* bytes, int32_t length);
void MORXLockObject(ObjectInstance* object);
void MORXUnlockObject(ObjectInstance* object);
void MORXLockString(StringValue* s);
void MORXUnlockString(StringValue* s);
ObjectInstance* PluginNewInstance(const char* className);
void* GetEventInstance(ObjectInstance* instance, const EventDefinition* event);
void* GetEventInstancePPC();
void* GetInterfaceRoutine(ObjectInstance* instance, const char* interfaceName, const char* routineName);
int32_t MORXGetWin32Charset();
void MORXPictureClearCache(ObjectInstance* picture);
ObjectInstance* MORXBuildPictureFromPictureDescription();
void PluginRegisterDBEngine(void* engineTable);
void PluginRegisterDBCursor(void* cursorTable);
}
