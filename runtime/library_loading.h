// Where the runtime looks for DLLs. A DLL named by a bare name is looked up
// by Windows along a search path that, by default, includes the current
// directory: a document folder the user opened, a download folder, a network
// share. A DLL planted there under the name of one we load would run inside
// the application. So the process takes the current directory out of the
// search at start, and every DLL the runtime loads itself is named by a full
// path: system DLLs by the system folder, plug-ins and data sources by where
// they were written or shipped, DLLs an image imports by the image's folder.
#pragma once

#include <windows.h>

#include <string>

namespace rt {

// Called first thing in the process: removes the current directory from the
// DLL search (SetDefaultDllDirectories where the system has it, and
// SetDllDirectoryA("") everywhere).
void restrictDllSearch();

// True when restrictDllSearch found SetDefaultDllDirectories.
bool dllSearchRestrictedToDefaultDirs();

// A DLL of the system folder, e.g. "RICHED32.DLL", by its full path there.
HMODULE loadSystemLibrary(const char* name);

// A DLL by its full path; its own dependencies are found beside it first.
// Relative paths are refused (null, ERROR_INVALID_PARAMETER): they would be
// resolved against the current directory.
HMODULE loadLibraryByFullPath(const char* path);

// The folder of the runtime's executable, ending in a backslash.
std::string executableFolderPath();

// True for "C:\x", "\\server\x" and "\x"-style paths (not "x" or "C:x").
bool isFullPath(const std::string& path);

}  // namespace rt
