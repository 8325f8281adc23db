/*
 * Implements the C entry points that plug-ins call, each a short check that then forwards to a
 * runtime service. Plug-in text goes through readPluginText before use, and a failed check gives
 * null. Interface routines are found by the routine's slot in the named interface.
 */
#include "plugins/callback_entry_points.h"

#include "runtime/settings_stream.h"
#include "plugins/plugin_memory.h"
#include "plugins/plugin_registry.h"

using namespace rt::plugins;

extern "C" {

StringValue* MORXBuildString(const char* bytes, int32_t length) {
    // A zero or negative length, or null bytes, gives nil rather than an empty string.
    if (length <= 0 || !bytes) return nullptr;
    return rt::strMake(bytes, length);
}

void MORXLockObject(ObjectInstance* object) { rt::lockObject(object); }
void MORXUnlockObject(ObjectInstance* object) { rt::unlockObject(object); }
void MORXLockString(StringValue* s) { rt::strLock(s); }
void MORXUnlockString(StringValue* s) { rt::strUnlock(s); }

ObjectInstance* PluginNewInstance(const char* className) {
    std::string_view name;
    // Unreadable class-name text and an unknown class both give nil instead of an instance.
    if (!readPluginText(className, name)) return nullptr;
    ClassRecord* cls = findClassForPlugins(name);
    return cls ? rt::newObject(cls) : nullptr;
}

void* GetEventInstance(ObjectInstance* instance, const EventDefinition* event) {
    if (!instance || !event) return nullptr;
    return rt::findEventHandler(instance, event);
}

void* GetEventInstancePPC() { return nullptr; }

void* GetInterfaceRoutine(ObjectInstance* instance, const char* interfaceName, const char* routineName) {
    std::string_view ifaceText, routineText;
    if (!instance || !readPluginText(interfaceName, ifaceText) || !readPluginText(routineName, routineText))
        return nullptr;
    ClassRecord* iface = findClassForPlugins(ifaceText);
    if (!iface) return nullptr;
    // The routine's position among the interface's methods, from 1.
    int32_t position = 0, at = 0;
    // The count starts at 1 for the first method. A positive interfaceSlot overrides the counted
    // position. For example, the third method with slot 0 gives 3, and with slot 5 gives 5.
    for (const MethodNode* m = iface->methods.first; m; m = m->next) {
        ++at;
        if (rt::nameEqual(rt::strView(m->name), routineText)) {
            position = m->interfaceSlot > 0 ? m->interfaceSlot : at;
            break;
        }
    }
    // A position of 0 means no method of that name was found.
    if (position == 0) return nullptr;
    return rt::interfaceMethod(instance, position, iface);
}

int32_t MORXGetWin32Charset() { return rt::charsetForScriptCode(rt::runtimeSettings().scriptCode); }

void MORXPictureClearCache(ObjectInstance*) {}

ObjectInstance* MORXBuildPictureFromPictureDescription() { return nullptr; }

// The runtime-owned word 1 of the tables: the engine's first byte, the
// cursor's whole word.
void PluginRegisterDBEngine(void* engineTable) {
    auto* words = static_cast<uint32_t*>(engineTable);
    // Nothing is written unless the word is writable, so a table outside writable memory is left
    // as it is.
    if (isWritableWord(words + 1)) *reinterpret_cast<uint8_t*>(words + 1) = 0;
}

void PluginRegisterDBCursor(void* cursorTable) {
    auto* words = static_cast<uint32_t*>(cursorTable);
    if (isWritableWord(words + 1)) words[1] = 0;
}

}  // extern "C"
