// Loading one plug-in DLL: its MORXPluginMain registers everything the plug-in
// offers while its record is the current plug-in.
#include <windows.h>

#include "plugins/plugin_memory.h"
#include "plugins/plugin_registry.h"
#include "runtime/library_loading.h"

namespace rt::plugins {
namespace {
PluginEntryFinder entryFinder = nullptr;
}  // namespace

void setPluginEntryFinder(PluginEntryFinder finder) { entryFinder = finder; }

}  // namespace rt::plugins

extern "C" void* pluginResolver(const char* name) {
    std::string_view text;
    if (!rt::plugins::readPluginText(name, text) || !rt::plugins::entryFinder) return nullptr;
    return rt::plugins::entryFinder(name);
}

namespace rt::plugins {

void loadPlugin(const char* path) {
    if (!path) return;
    // A file that is not a loadable DLL is skipped, without Windows' own dialog.
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = loadLibraryByFullPath(path);
    DWORD error = GetLastError();
    SetErrorMode(previousMode);
    if (!module) {
        addDiagnostic(std::string("The plug-in ") + path + " could not be loaded (error " + std::to_string(error) + ").");
        return;
    }
    auto main = reinterpret_cast<PluginMainRoutine>(GetProcAddress(module, "MORXPluginMain"));
    if (!main) {
        addDiagnostic(std::string("The plug-in ") + path + " has no MORXPluginMain.");
        return;
    }
    PluginRecord* record = newPluginRecord(module, path);
    setCurrentPlugin(record);
    main(&pluginResolver);
    setCurrentPlugin(nullptr);
}

}  // namespace rt::plugins
