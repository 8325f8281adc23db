// What plug-ins registered: the plug-in records, the registered classes and
// controls, global methods and data sources (every list newest first), and
// the lookups that start-up and the binder make in them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "object/class_record.h"
#include "object/string_value.h"
#include "plugins/plugin_definitions.h"

namespace rt::plugins {

// One per loaded DLL, kept for the life of the process.
struct PluginRecord {
    PluginRecord* next = nullptr;
    const PluginExportEntry* exports = nullptr;
    int32_t reserved[2] = {-1, -1};
    int32_t word = 0;
    uint8_t usesSockets = 0;
    int32_t apiVersion = 1;
    uint8_t marker = 0;
    HMODULE module = nullptr;
    std::string path;
};

// A registered class (PluginRegisterClass) or control (PluginRegisterControl).
// Its members live in the class record's own lists.
struct PluginClassEntry {
    std::string name;
    const void* definition = nullptr;
    PluginRecord* plugin = nullptr;
    ClassRecord* cls = nullptr;
    // Controls only.
    bool isControl = false;
    // Points at behaviourTable: the plug-in's table as registered, with every
    // entry that was not code cleared, so that later calls need no checks.
    const PluginControlBehaviour* behaviour = nullptr;
    PluginControlBehaviour behaviourTable{};
    int32_t instanceSize = 0;  // 92 + data size
    uint32_t flags = 0;
};

struct GlobalMethod {
    PluginRecord* plugin;
    void* routine;
    void* secondRoutine;
    std::string declaration;
    std::string name;  // the declaration's leading name
};

struct DataSource {
    PluginRecord* plugin;
    std::string name;
    void* factory;  // (a, b) -> object
};

// ---- loading ----
// Loads one plug-in DLL and runs its MORXPluginMain. A file that does not load
// or lacks the routine is skipped (the reason goes to the diagnostics).
void loadPlugin(const char* path);

// How a plug-in's resolver finds the runtime's entry points by name; the
// loader, which owns the entry table, installs it at start-up.
using PluginEntryFinder = void* (*)(const char* name);
void setPluginEntryFinder(PluginEntryFinder finder);
// The plug-in whose MORXPluginMain is running, or null.
PluginRecord* currentPlugin();
// Newest first.
PluginRecord* firstPlugin();

// ---- registries ----
// Read-only views; entries are added with addRegisteredClass/Control, which
// keep the name and class indexes the lookups use.
std::vector<PluginClassEntry*>& registeredClasses();   // newest first
std::vector<PluginClassEntry*>& registeredControls();  // newest first
void addRegisteredClass(PluginClassEntry* entry);
void addRegisteredControl(PluginClassEntry* entry);
std::vector<GlobalMethod>& globalMethods();            // newest first
std::vector<DataSource>& dataSources();                // newest first

// The entry made for a class record, or null when plug-ins did not register it.
PluginClassEntry* entryForClass(const ClassRecord* cls);
// The nearest plug-in control at or above cls, or null.
PluginClassEntry* controlEntryAbove(const ClassRecord* cls);

ClassRecord* findRegisteredControl(std::string_view name);
ClassRecord* findRegisteredClass(std::string_view name);
// The lookup every type and class name of plug-ins goes through: built-in
// dictionary, then controls, then classes.
ClassRecord* findClassForPlugins(std::string_view name);

// Deferred symbols: M (method routine), W (second routine), G (getter), S
// (setter); an empty class name means a global method. Null when none.
void* resolveDeferredSymbol(char kind, std::string_view className, std::string_view member);

// Opens a database of a plug-in engine: the factory of the first data source
// of that name (ASCII case ignored) called with (a, b); nil when none.
void* openDataSource(std::string_view engine, void* a, void* b);
// The database layer's named-engine opener: the factory is called with the
// engine descriptor and the Database being opened (a plug-in may report on it
// with MORXDatabaseSetError) and returns a Database; *known tells whether a
// data source of that name exists.
ObjectInstance* openNamedDataSource(std::string_view name, StringValue* descriptor, ObjectInstance* database,
                                    bool* known);

// Rejected registrations and skipped files, oldest first ("Invalid plugin
// method format: ...", ...). Also sent to the debugger output.
const std::vector<std::string>& diagnostics();
void addDiagnostic(std::string text);

// Routines of the plug-in record being registered; used by the registration
// entry points.
void setCurrentPlugin(PluginRecord* plugin);
PluginRecord* newPluginRecord(HMODULE module, std::string_view path);
// The routine of exports entry k of the plug-in, or null (also when the
// entry holds something that is not code).
void* exportedRoutine(const PluginRecord* plugin, int32_t index);

}  // namespace rt::plugins
