// Embedded plug-in files: the image hands a linked list of them to
// Win32InstallPlugins before RuntimeInit; RuntimeInit writes each into a
// folder private to the user and the application (plugin_files_folder.h),
// compares the bytes on disk with the embedded ones and offers the file's full
// path to the plug-in loader. A file that cannot be written or compared is
// reported once and not loaded.
//
// Record layout (in the image's data): next record (32-bit pointer), size
// (bytes after these two words), 4 unused bytes, the file name as a length
// byte and its bytes, then the contents, size - (name length + 5) bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loader/image_bounds.h"
#include "object/class_record.h"

namespace rt {

struct EmbeddedPluginFile {
    std::string name;
    const uint8_t* contents;
    uint32_t length;
};

// Reads the list, checking every record against the data segment. Returns
// empty on success, else what is damaged.
std::string readEmbeddedPluginList(const void* list, const SegmentBounds& bounds,
                                   std::vector<EmbeddedPluginFile>& files);

// One plug-in file written (or found from an earlier run) and compared: its
// full path and a handle that keeps writers out until it is closed; or, when
// it failed, why (path empty).
struct PluginOnDisk {
    std::string path;
    HANDLE guard = INVALID_HANDLE_VALUE;
    std::string failure;
    PluginOnDisk() = default;
    PluginOnDisk(PluginOnDisk&& o) noexcept : path(std::move(o.path)), guard(o.guard), failure(std::move(o.failure)) {
        o.guard = INVALID_HANDLE_VALUE;
    }
    PluginOnDisk(const PluginOnDisk&) = delete;
    PluginOnDisk& operator=(const PluginOnDisk&) = delete;
    ~PluginOnDisk();
};
PluginOnDisk writePluginFile(const EmbeddedPluginFile& file, std::string_view application);

// What the plug-in layer provides (plugins/); tests may replace it.
struct PluginHooks {
    void (*loadPlugin)(const char* path) = nullptr;
    ClassRecord* (*findControlClass)(std::string_view name) = nullptr;
    ClassRecord* (*findPluginClass)(std::string_view name) = nullptr;
    // Deferred symbols: kind letter M, W, G or S, class part (may be empty)
    // and member; null when nothing was registered under that name.
    void* (*resolveDeferredSymbol)(char kind, std::string_view className, std::string_view member) = nullptr;
    // A plug-in file that was not loaded, and why (the plug-in diagnostics).
    void (*report)(const std::string& text) = nullptr;
};
PluginHooks& pluginHooks();

// Win32InstallPlugins: keeps the list for RuntimeInit.
void storeEmbeddedPluginList(const void* list);

// RuntimeInit's plug-in step: writes and loads the files that
// Win32InstallPlugins stored.
void installEmbeddedPlugins();

// RuntimeInit's next step: binds every deferred symbol of the image, newest
// record first, and empties the list. A symbol that nothing registered ends
// the program with a message, as a missing DLL routine does.
void bindDeferredSymbols();

}  // namespace rt

extern "C" void Win32InstallPlugins(void* list);
