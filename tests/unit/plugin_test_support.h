// The plug-in DLLs of tests/plugins, loaded once per process through the
// loader's hook (several suites use them; registering twice would duplicate
// their classes), and their exported data.
#pragma once

#include <windows.h>

#include <string>

#include "loader/plugin_files.h"
#include "object/class_registry.h"
#include "object/memory.h"

namespace plugtest {

inline std::string pluginPath(const char* name) {
    return std::string(TEST_PLUGIN_DIR) + "/plugtest_" + name + ".dll";
}

inline void ensureTestPluginsLoaded() {
    static bool ready = [] {
        rt::initGlobalLock();
        rt::buildBuiltInClasses();
        for (const char* name : {"widgets_plugin", "legacy_plugin", "damaged_plugin", "noentry_plugin"})
            rt::pluginHooks().loadPlugin(pluginPath(name).c_str());
        return true;
    }();
    (void)ready;
}

template <typename T>
T* pluginData(const char* plugin, const char* symbol) {
    HMODULE module = GetModuleHandleA(("plugtest_" + std::string(plugin) + ".dll").c_str());
    return module ? reinterpret_cast<T*>(GetProcAddress(module, symbol)) : nullptr;
}

}  // namespace plugtest
