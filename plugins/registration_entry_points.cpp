// The registration routines plug-ins reach through the resolver. They act for
// the plug-in whose MORXPluginMain is running and do nothing otherwise.
#include "plugins/registration_entry_points.h"

#include <string>

#include "plugins/class_registration.h"
#include "plugins/declaration_parser.h"
#include "plugins/plugin_memory.h"
#include "plugins/plugin_registry.h"

using namespace rt::plugins;

namespace {

// The leading name of a global method's declaration (up to "(", a blank or a tab).
std::string leadingName(std::string_view declaration) {
    // With no "(" or blank, npos makes substr take the whole text: "Beep" gives "Beep", and "Add(a
    // As Integer)" gives "Add".
    size_t end = declaration.find_first_of("( \t");
    return std::string(declaration.substr(0, end));
}

void addGlobalMethod(PluginRecord* plugin, void* routine, void* secondRoutine, const char* declaration) {
    std::string_view text;
    // An unreadable or empty declaration leaves nothing to bind by, so the method is dropped.
    if (!readPluginText(declaration, text) || text.empty()) {
        addDiagnostic("Invalid plugin method format: (no declaration)");
        return;
    }
    // Only code is kept: the binder hands these routines to the application.
    if (!isPluginCode(plugin->module, routine) || (secondRoutine && !isPluginCode(plugin->module, secondRoutine))) {
        addDiagnostic("Invalid plugin method routine: " + leadingName(text));
        return;
    }
    auto& list = globalMethods();
    // Front insertion keeps the list newest first, so resolveGlobal finds the newest method of a
    // declaration.
    list.insert(list.begin(), GlobalMethod{plugin, routine, secondRoutine, std::string(text), leadingName(text)});
}

}  // namespace

extern "C" {

void RegisterPluginVersion(int32_t version) {
    // Decides how later PluginRegisterMethod calls read their definitions, so it must come before
    // them.
    if (PluginRecord* p = currentPlugin()) p->apiVersion = version;
}

void RegisterPluginExports(const PluginExportEntry* exports) {
    // Only the pointer is kept; exportedRoutine checks an entry each time it reads it.
    if (PluginRecord* p = currentPlugin()) p->exports = exports;
}

void PluginRegisterClass(const PluginClassDefinition* definition) {
    if (PluginRecord* p = currentPlugin()) registerPluginClass(p, definition);
}

void PluginRegisterClassExtension(const PluginClassExtension* extension) {
    if (PluginRecord* p = currentPlugin()) registerClassExtension(p, extension);
}

void PluginRegisterMethod(const void* definition) {
    PluginRecord* p = currentPlugin();
    if (!p) return;
    // Version 1 definitions name an exports index, so RegisterPluginExports must have run first.
    // Versions 3 and 4 carry routine pointers. Any other version is ignored without a diagnostic.
    if (p->apiVersion == 1) {
        if (!isReadable(definition, sizeof(PluginV1Method))) return addDiagnostic("Invalid plugin method: no definition");
        auto* d = static_cast<const PluginV1Method*>(definition);
        void* routine = exportedRoutine(p, d->exportsIndex);
        // The index is reported because the routine is missing, unreadable or not code of the
        // plug-in.
        if (!routine) return addDiagnostic("Invalid plugin method: no routine at export " + std::to_string(d->exportsIndex));
        addGlobalMethod(p, routine, nullptr, d->declaration);
    } else if (p->apiVersion == 3 || p->apiVersion == 4) {
        if (!isReadable(definition, sizeof(PluginMethodDefinition)))
            return addDiagnostic("Invalid plugin method: no definition");
        auto* d = static_cast<const PluginMethodDefinition*>(definition);
        addGlobalMethod(p, d->routine, d->secondRoutine, d->declaration);
    }
}

void PluginRegisterControl(void* definition) {
    if (PluginRecord* p = currentPlugin()) registerControl(p, definition);
}

void RegisterDataSource(const char* name, void* factory) {
    PluginRecord* p = currentPlugin();
    std::string_view text;
    if (!p) return;
    // The factory must be code of the plug-in or of the runtime. The name is copied, so the
    // plug-in's string need not outlive the call.
    if (!readPluginText(name, text) || !isPluginCode(p->module, factory)) return addDiagnostic("Invalid plugin data source");
    auto& list = dataSources();
    list.insert(list.begin(), DataSource{p, std::string(text), factory});
}

// Both accept the call and register nothing.
void RegisterDataSourceInterface() {}
void DesignAddDataSource() {}

// Fixed defaults, the same for every plug-in and control: "System" at size 12, captioned
// "Untitled".
StringValue* PluginDefaultControlFont() { return rt::strFromC("System"); }
StringValue* PluginDefaultControlCaption() { return rt::strFromC("Untitled"); }
int32_t PluginDefaultControlFontSize() { return 12; }

void PluginMarkSocketUsage() {
    // Marks the plug-in being registered; outside MORXPluginMain the call does nothing.
    if (PluginRecord* p = currentPlugin()) p->usesSockets = 1;
}

StringValue* PluginInterpretConstantValue(StringValue* value) {
    // Returns the argument itself after rt::strLock, without interpreting its text.
    rt::strLock(value);
    return value;
}

}  // extern "C"
