/* A plug-in with a bug: its global method "Peek" reads the integer at the
 * address it is given, so Peek(0) faults inside the plug-in's own code. The
 * routine is exported too, so that a test can find where it lies. */
#include "plugin_abi.h"

PLUGIN_EXPORT int peek(int address) { return *(volatile int*)(long)address; }

static MethodDefinition peekMethod = {peek, 0, "Peek(address As Integer) As Integer"};

PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    ((RegisterVersionFn)resolve("RegisterPluginVersion"))(4);
    ((RegisterRecordFn)resolve("PluginRegisterMethod"))(&peekMethod);
}
