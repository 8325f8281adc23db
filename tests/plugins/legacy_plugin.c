/* A plug-in of the first interface version: it never states its version, so
 * its classes are refused while its exports-indexed methods and version-1
 * control are accepted. */
#include "plugin_abi.h"

static int legacyAnswer(void) { return 42; }
static int pingRoutine(void* self) { (void)self; return 7; }
static void noHook(void* self, void* cls) { (void)self, (void)cls; }

static ExportEntry exportsTable[] = {{0, legacyAnswer, 0}, {0, pingRoutine, 0}};
static ClassDefinition legacyClass = {0, "LegacyClass", {0}, noHook, noHook};
static V1Method answerMethod = {0, "Answer() As Integer"};
static V1Method missingExport = {-1, "Nowhere"};
static V1Property oldProperties[] = {{0, "Value", "Integer", 0, 0}, {0, "Ratio", "Double", 0, 4}};
static V1Method oldMethods[] = {{1, "Ping() As Integer"}};
PLUGIN_EXPORT ControlDefinitionV1 oldGauge = {1, "OldGauge", 12, 0, 0, 0, oldProperties, 2, oldMethods, 1, 0, 0, 0, 0};

PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    ((RegisterRecordFn)resolve("RegisterPluginExports"))(exportsTable);
    ((RegisterRecordFn)resolve("PluginRegisterClass"))(&legacyClass);
    ((RegisterRecordFn)resolve("PluginRegisterMethod"))(&answerMethod);
    ((RegisterRecordFn)resolve("PluginRegisterMethod"))(&missingExport);
    ((RegisterRecordFn)resolve("PluginRegisterControl"))(&oldGauge);
}
