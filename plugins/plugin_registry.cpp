/*
 * Holds the lists that plug-ins add to and answers the name and class lookups made over them.
 * Classes and controls are kept newest first in a vector and in a RegistryIndex. Its maps are
 * overwritten on each add, so they also point at the newest entry of a name and agree with a
 * front-to-back search. Global methods and data sources are plain vectors searched in order. A
 * named data source that nobody registered can be loaded on demand from a DLL beside the
 * executable; that DLL registers itself through loadPlugin, and the search is then repeated.
 */
#include "plugins/plugin_registry.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "object/class_registry.h"
#include "plugins/plugin_memory.h"
#include "runtime/library_loading.h"

namespace rt::plugins {
namespace {

// Head of a singly linked list. newPluginRecord pushes onto its front, so it runs newest first.
PluginRecord* pluginList = nullptr;
// The loader sets this only while a plug-in's MORXPluginMain runs. The registration entry points
// do nothing while it is null.
PluginRecord* current = nullptr;

// Only ASCII a–z are folded to upper case; every other byte must match exactly.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Searches the class first and then each superclass, so a method of a subclass hides an inherited
// one of the same name.
const MethodNode* findMethod(const ClassRecord* cls, std::string_view name) {
    for (const ClassRecord* c = cls; c; c = c->superclass)
        for (const MethodNode* m = c->methods.first; m; m = m->next)
            if (nameEqual(strView(m->name), name)) return m;
    return nullptr;
}

const PropertyNode* findProperty(const ClassRecord* cls, std::string_view name) {
    for (const ClassRecord* c = cls; c; c = c->superclass)
        for (const PropertyNode* p = c->properties.first; p; p = p->next)
            if (nameEqual(strView(p->name), name)) return p;
    return nullptr;
}

// Serves deferred M and W symbols with an empty class name; G, S and any other kind have no global
// meaning and get null.
void* resolveGlobal(char kind, std::string_view member) {
    if (kind != 'M' && kind != 'W') return nullptr;
    const GlobalMethod* found = nullptr;
    // The whole declaration names the method; its leading name does too, since
    // an image's symbol cannot spell a parameter list.
    for (const GlobalMethod& g : globalMethods())
        if (nameEqual(g.declaration, member)) { found = &g; break; }
    // Fallback by stored leading name: a member "Add" matches a method declared "Add(a As
    // Integer)".
    if (!found)
        for (const GlobalMethod& g : globalMethods())
            if (nameEqual(g.name, member)) { found = &g; break; }
    if (!found) return nullptr;
    // W gives the second routine, which is null when the plug-in registered none.
    return kind == 'M' ? found->routine : found->secondRoutine;
}

}  // namespace

PluginRecord* currentPlugin() { return current; }
void setCurrentPlugin(PluginRecord* plugin) { current = plugin; }
PluginRecord* firstPlugin() { return pluginList; }

// The record is pushed onto the front of the list; global methods, data sources and class entries
// keep pointers to it.
PluginRecord* newPluginRecord(HMODULE module, std::string_view path) {
    auto* record = new PluginRecord;
    record->module = module;
    record->path = std::string(path);
    record->next = pluginList;
    pluginList = record;
    return record;
}

void* exportedRoutine(const PluginRecord* plugin, int32_t index) {
    // The plug-in never states the table's length, so the index is only capped at
    // kMostDefinitions. The entry's bytes must be readable and its routine must be code before it
    // is handed out.
    if (!plugin || !plugin->exports || index < 0 || index >= kMostDefinitions) return nullptr;
    const PluginExportEntry* entry = plugin->exports + index;
    if (!isReadable(entry, sizeof *entry) || !isPluginCode(plugin->module, entry->routine)) return nullptr;
    return entry->routine;
}

// Function-local statics are built on first use, so these lists exist whatever order static
// objects start up in.
std::vector<PluginClassEntry*>& registeredClasses() {
    static std::vector<PluginClassEntry*> list;
    return list;
}
std::vector<PluginClassEntry*>& registeredControls() {
    static std::vector<PluginClassEntry*> list;
    return list;
}
std::vector<GlobalMethod>& globalMethods() {
    static std::vector<GlobalMethod> list;
    return list;
}
std::vector<DataSource>& dataSources() {
    static std::vector<DataSource> list;
    return list;
}

namespace {

// Indexes over the two lists: by ASCII-upper-cased name (the newest entry of
// a name, as the newest-first search finds it) and by class record. Every
// type name of every declaration is looked up, so a plug-in with many classes
// must not make each lookup walk them all.
struct RegistryIndex {
    std::unordered_map<std::string, PluginClassEntry*> byName;
    std::unordered_map<const ClassRecord*, PluginClassEntry*> byClass;
};
RegistryIndex& classIndex() {
    static RegistryIndex index;
    return index;
}
RegistryIndex& controlIndex() {
    static RegistryIndex index;
    return index;
}

std::string asciiUpper(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// Front insertion keeps the vector newest first. Assigning into the maps replaces an older entry
// of the same name or class record.
void addEntry(std::vector<PluginClassEntry*>& list, RegistryIndex& index, PluginClassEntry* entry) {
    list.insert(list.begin(), entry);
    // "myClass" and "MYCLASS" share the key "MYCLASS", so the later registration hides the earlier
    // one from name lookups.
    index.byName[asciiUpper(entry->name)] = entry;
    index.byClass[entry->cls] = entry;
}

PluginClassEntry* entryNamed(const RegistryIndex& index, std::string_view name) {
    auto found = index.byName.find(asciiUpper(name));
    return found == index.byName.end() ? nullptr : found->second;
}

PluginClassEntry* entryOf(const RegistryIndex& index, const ClassRecord* cls) {
    auto found = index.byClass.find(cls);
    return found == index.byClass.end() ? nullptr : found->second;
}

}  // namespace

void addRegisteredClass(PluginClassEntry* entry) { addEntry(registeredClasses(), classIndex(), entry); }
void addRegisteredControl(PluginClassEntry* entry) { addEntry(registeredControls(), controlIndex(), entry); }

PluginClassEntry* entryForClass(const ClassRecord* cls) {
    if (!cls) return nullptr;
    // Controls are tried first, so a class record found in both indexes resolves to its control
    // entry.
    if (PluginClassEntry* e = entryOf(controlIndex(), cls)) return e;
    return entryOf(classIndex(), cls);
}

// Walks upward, so a class derived from a plug-in control still finds that control's entry.
PluginClassEntry* controlEntryAbove(const ClassRecord* cls) {
    for (const ClassRecord* c = cls; c; c = c->superclass)
        if (PluginClassEntry* e = entryOf(controlIndex(), c)) return e;
    return nullptr;
}

ClassRecord* findRegisteredControl(std::string_view name) {
    PluginClassEntry* e = entryNamed(controlIndex(), name);
    return e ? e->cls : nullptr;
}
ClassRecord* findRegisteredClass(std::string_view name) {
    PluginClassEntry* e = entryNamed(classIndex(), name);
    return e ? e->cls : nullptr;
}

ClassRecord* findClassForPlugins(std::string_view name) {
    // The built-in dictionary is searched first, so a plug-in name never shadows a built-in class
    // of the same name.
    if (ClassRecord* cls = findClassByName(name)) return cls;
    if (ClassRecord* cls = findRegisteredControl(name)) return cls;
    return findRegisteredClass(name);
}

void* resolveDeferredSymbol(char kind, std::string_view className, std::string_view member) {
    if (className.empty()) return resolveGlobal(kind, member);
    ClassRecord* cls = findClassByName(className);
    // Registered classes come before registered controls here, the reverse of findClassForPlugins,
    // so a name used by both resolves to the class.
    if (!cls) cls = findRegisteredClass(className);
    if (!cls) cls = findRegisteredControl(className);
    if (!cls) return nullptr;
    switch (kind) {
    case 'M':
    case 'W': {
        const MethodNode* m = findMethod(cls, member);
        if (!m) return nullptr;
        // Because findMethod walks the superclass chain, a method inherited from a superclass is
        // resolved too.
        return kind == 'M' ? m->entry.routine : m->entry.secondRoutine;
    }
    case 'G':
    case 'S': {
        const PropertyNode* p = findProperty(cls, member);
        if (!p) return nullptr;
        return kind == 'G' ? p->getter : p->setter;
    }
    default:
        return nullptr;
    }
}

namespace {
const DataSource* findDataSource(std::string_view name) {
    for (const DataSource& source : dataSources())
        if (asciiEqualNoCase(source.name, name)) return &source;
    return nullptr;
}

// Data sources shipped with the runtime live beside the executable as
// "datasource_NAME.dll" (NAME in lower case); each is loaded the first time
// its name is asked for and no plug-in of the application registered it.
void loadShippedDataSource(std::string_view name) {
    // Names already tried, whether or not they loaded, so a missing DLL is probed only once per
    // name.
    static std::vector<std::string> tried;
    std::string lower;
    for (char c : name) {
        // Any character besides letters, digits and "_" rejects the name, which keeps separators
        // and dots out of the file name; "ODBC" becomes "datasource_odbc.dll".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return;  // a file name part, nothing else
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.empty() || std::find(tried.begin(), tried.end(), lower) != tried.end()) return;
    // The name is recorded before loading, so a failed load is not retried.
    tried.push_back(lower);
    // By full path beside the executable: never through a search.
    const std::string folder = executableFolderPath();
    if (folder.empty()) return;
    const std::string path = folder + "datasource_" + lower + ".dll";
    // Loading runs the DLL's MORXPluginMain; a RegisterDataSource call made there adds the source
    // that openNamedDataSource then searches for again.
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) loadPlugin(path.c_str());
}
}  // namespace

ObjectInstance* openNamedDataSource(std::string_view name, StringValue* descriptor, ObjectInstance* database,
                                    bool* known) {
    const DataSource* source = findDataSource(name);
    if (!source) {
        loadShippedDataSource(name);
        source = findDataSource(name);
    }
    *known = source != nullptr;
    if (!source) return nullptr;
    using Factory = ObjectInstance* (*)(StringValue*, ObjectInstance*);
    return reinterpret_cast<Factory>(source->factory)(descriptor, database);
}

// Unlike openNamedDataSource, this loads no shipped DLL; only data sources already registered are
// found.
void* openDataSource(std::string_view engine, void* a, void* b) {
    for (const DataSource& source : dataSources())
        if (asciiEqualNoCase(source.name, engine)) {
            using Factory = void* (*)(void*, void*);
            return reinterpret_cast<Factory>(source.factory)(a, b);
        }
    return nullptr;
}


namespace {
std::vector<std::string>& mutableDiagnostics() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

const std::vector<std::string>& diagnostics() { return mutableDiagnostics(); }

void addDiagnostic(std::string text) {
    // A newline is appended so that each message reaches the debugger output as its own line.
    OutputDebugStringA((text + "\n").c_str());
    mutableDiagnostics().push_back(std::move(text));
}

}  // namespace rt::plugins
