// FolderItem objects: a Windows path and the file-system operations on it
// (ANSI Win32 calls). A path too long for those calls (MAX_PATH) or with a
// character Windows forbids in a name is never handed to the file system:
// operations on it behave as on a missing entry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "object/object.h"

namespace rt {

// The folder holding the running executable, without a trailing "\".
std::string executableFolder();

bool isUsablePath(std::string_view path);
// path + "\" + name, without doubling a "\" that path already ends with.
std::string childPath(std::string_view path, std::string_view name);

// Instances.
ObjectInstance* newFolderItem(std::string_view path);
// The item's path; an item without one takes the executable's folder first.
std::string folderItemPath(ObjectInstance* f);
void setFolderItemPath(ObjectInstance* f, std::string_view path);

// The directory entry for path; false when missing (or the path is unusable).
bool findEntry(const std::string& path, WIN32_FIND_DATAA* entry);

// The process-wide folder listing: names in the order the system gives them,
// "." and ".." left out. countEntries always lists afresh; entryName lists only
// when folder differs (ASCII case ignored) from the folder listed last.
int32_t countEntries(const std::string& folder);
// Index from 1; false when out of range.
bool entryName(const std::string& folder, int32_t index, std::string* name);

// Volumes: drives present in a GetLogicalDrives mask, ordered C: .. Z: (and
// further bits), then A:, then B:.
int32_t volumeCount(uint32_t driveMask);
// "C:" for example; empty when index (from 0) is out of range.
std::string volumeAt(uint32_t driveMask, int32_t index);

// A shell folder by CSIDL number, or empty on any failure.
std::string shellFolderPath(int csidl);

// The open and save dialogs for the named project file types (";"-separated);
// empty when cancelled. When RUNTIME_MESSAGE_FILE is set no dialog is shown:
// the request is logged there and answered as cancelled.
std::string askOpenPath(std::string_view fileTypeNames);
std::string askSavePath(std::string_view fileTypeNames);

}  // namespace rt

extern "C" {
// The FolderItem class's destructor (a class hook): drops the path.
void folderItemDestructor(ObjectInstance* f, ClassRecord* cls);
}
