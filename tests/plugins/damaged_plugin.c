/* A plug-in whose records are damaged in every way a registration routine can
 * see: null names and declarations, negative and huge counts, unreadable
 * arrays, unknown versions. The last record is sound and must still count. */
#include "plugin_abi.h"

/* Feeds each registration routine the runtime resolves a series of damaged records, then one sound
   method last. Every damaged case is a separate call, so a refusal of one does not stop the next
   from being tried. The RegisterPluginVersion call with 3 comes before any record, and the final
   PluginRegisterMethod call with a full declaration is the one that must take effect. */
static int stillHere(void) { return 1; }

/* Both property records are damaged: the first has no name, the second a negative value where the
   first has 0. */
static PropertyDefinition properties[] = {{0, 0, "Integer", 0, AUTOMATIC, AUTOMATIC, 0, {0}},
                                          {0, "Far", "Integer", 0, AUTOMATIC, AUTOMATIC, -8, {0}}};
static MethodDefinition methods[] = {{stillHere, 0, 0}};
static ClassDefinition damagedClass = {0, "Damaged", {0}, 0, 0};
static ClassDefinition namelessClass = {0, 0, {0}, 0, 0};
static ClassExtension negativeCounts = {0, "Damaged", {0}, properties, -1, methods, -5, 0, -1};
/* Counts far beyond the shared arrays, with method and event pointers at fixed addresses that hold
   no plug-in data. */
static ClassExtension hugeCounts = {0, "Damaged", {0}, properties, 100000000, (MethodDefinition*)16, 3,
                                    (EventDefinitionRecord*)0x7FFF0000, 2};
/* Plausible counts, but the records they point to are the damaged ones above. */
static ClassExtension badMembers = {0, "Damaged", {0}, properties, 2, methods, 1, 0, 0};
static ClassExtension unknownClass = {0, "NoSuchClass", {0}, properties, 2, methods, 1, 0, 0};
static ClassExtension namelessExtension = {0, 0, {0}, 0, 0, 0, 0, 0, 0};
static ControlDefinition version2 = {2, "TwoControl"};
static ControlDefinition namelessControl = {4, 0, 8};
static ControlDefinition negativeSize = {3, "NegativeControl", -4};
static MethodDefinition nullDeclaration = {stillHere, 0, 0};
static MethodDefinition sound = {stillHere, 0, "StillHere() As Boolean"};

PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    RegisterRecordFn registerClass = (RegisterRecordFn)resolve("PluginRegisterClass");
    RegisterRecordFn extend = (RegisterRecordFn)resolve("PluginRegisterClassExtension");
    RegisterRecordFn method = (RegisterRecordFn)resolve("PluginRegisterMethod");
    RegisterRecordFn control = (RegisterRecordFn)resolve("PluginRegisterControl");
    ((RegisterVersionFn)resolve("RegisterPluginVersion"))(3);
    registerClass(0);
    registerClass(&namelessClass);
    /* A small integer cast to a pointer, which cannot be read as a record. */
    registerClass((void*)1);
    registerClass(&damagedClass);
    extend(0);
    extend(&namelessExtension);
    extend(&negativeCounts);
    extend(&hugeCounts);
    extend(&badMembers);
    extend(&unknownClass);
    control(0);
    control((void*)12);
    control(&version2);
    control(&namelessControl);
    control(&negativeSize);
    method(0);
    method(&nullDeclaration);
    ((RegisterDataSourceFn)resolve("RegisterDataSource"))(0, stillHere);
    ((RegisterVersionFn)resolve("PluginRegisterDBEngine"))(0);
    ((RegisterVersionFn)resolve("PluginRegisterDBCursor"))(0);
    /* Registered after every damaged call, so it shows the routines still accept sound records. */
    method(&sound);
}
