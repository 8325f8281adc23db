#include "runtime/library_loading.h"

namespace rt {
namespace {

bool defaultDirsOnly = false;

// Not in older SDK headers; the values are those of later Windows versions.
constexpr DWORD kSearchDllLoadDir = 0x00000100;    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchDefaultDirs = 0x00001000;   // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS

}  // namespace

void restrictDllSearch() {
    // Looked up by name: Windows before 8 (without its 2011 update) lacks it.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
    auto setDefault = kernel ? reinterpret_cast<SetDefaultDirs>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                             : nullptr;
    // Default directories: the executable's folder, the system folder and
    // folders added with AddDllDirectory; never the current directory or PATH.
    if (setDefault && setDefault(kSearchDefaultDirs)) defaultDirsOnly = true;
    // Where the call above is missing, this alone takes the current directory
    // out of the classic search order.
    SetDllDirectoryA("");
}

bool dllSearchRestrictedToDefaultDirs() { return defaultDirsOnly; }

bool isFullPath(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

HMODULE loadLibraryByFullPath(const char* path) {
    if (!path || !isFullPath(path)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With the default directories set, the DLL's own folder is searched for
    // its dependencies through LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR; otherwise the
    // altered search path does the same (and, the current directory having
    // been taken out, never reaches it).
    if (defaultDirsOnly) {
        if (HMODULE m = LoadLibraryExA(path, nullptr, kSearchDllLoadDir | kSearchDefaultDirs)) return m;
        if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    }
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE loadSystemLibrary(const char* name) {
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return nullptr;
    std::string path = std::string(folder, n) + "\\" + name;
    return loadLibraryByFullPath(path.c_str());
}

std::string executableFolderPath() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return std::string();
    std::string path(exe, n);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace rt
