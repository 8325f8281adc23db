// Entry points of FolderItem and of the routines that make folder items:
// thin wrappers over folder_item.h. A nil item reads as missing and ignores
// changes; nothing here raises an exception.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "io/buffered_file.h"
#include "io/builtin_instances.h"
#include "io/date_value.h"
#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "io/path_split.h"
#include "io/picture_file.h"
#include "io/project_file_types.h"
#include "object/builtin_layouts.h"

using namespace rt;

namespace {

// Empty text becomes nil rather than a made string, so a missing name or path reads as nil.
StringValue* toValue(const std::string& text) {
    return text.empty() ? nullptr : strMake(text.data(), static_cast<int>(text.size()));
}

// An empty path from a cancelled dialog or a failed lookup becomes nil instead of an item.
ObjectInstance* itemOrNil(const std::string& path) { return path.empty() ? nullptr : newFolderItem(path); }

// Joins the two 32-bit halves into the single count of 100-nanosecond ticks that FILETIME holds,
// which newDate receives unchanged.
int64_t fileTimeValue(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The existence test behind every attribute and date reader; a nil item reads as missing.
bool entryOf(ObjectInstance* f, WIN32_FIND_DATAA* entry) { return f && findEntry(folderItemPath(f), entry); }

// A missing entry gives 0, so Directory and Locked read false and Visible reads true.
DWORD attributesOf(ObjectInstance* f) {
    WIN32_FIND_DATAA entry;
    return entryOf(f, &entry) ? entry.dwFileAttributes : 0;
}

// Does nothing on a missing entry; otherwise it reads the current attributes, sets or clears one
// bit and writes them back. A file with only READONLY set, once cleared, is written as
// FILE_ATTRIBUTE_NORMAL.
void changeAttribute(ObjectInstance* f, DWORD attribute, bool set) {
    WIN32_FIND_DATAA entry;
    if (!entryOf(f, &entry)) return;
    std::string path = folderItemPath(f);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    attributes = set ? (attributes | attribute) : (attributes & ~attribute);
    // FILE_ATTRIBUTE_NORMAL must stand alone; an empty set is written as it.
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Takes creation or last-write time from the directory entry and converts it from UTC to local
// time before making the date; nil when the entry is missing or the conversion fails.
ObjectInstance* entryDate(ObjectInstance* f, bool creation) {
    WIN32_FIND_DATAA entry;
    if (!entryOf(f, &entry)) return nullptr;
    FILETIME local;
    if (!FileTimeToLocalFileTime(creation ? &entry.ftCreationTime : &entry.ftLastWriteTime, &local)) return nullptr;
    return newDate(fileTimeValue(local));
}

// Converts the date from local time to UTC and writes only the requested time, opening the file
// for writing with no sharing; a file that cannot be opened that way, or a negative time, leaves
// the entry unchanged.
void setEntryDate(ObjectInstance* f, ObjectInstance* date, bool creation) {
    if (!f || !date) return;
    std::string path = folderItemPath(f);
    if (!isUsablePath(path)) return;
    int64_t t = dateTimeOf(date);
    // Splits the 64-bit value into FILETIME's low and high halves; the sign check follows before
    // the value is used.
    FILETIME local{static_cast<DWORD>(t), static_cast<DWORD>(static_cast<uint64_t>(t) >> 32)}, utc;
    if (t < 0 || !LocalFileTimeToFileTime(&local, &utc)) return;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // The null pointers leave the other two times as they are.
    SetFileTime(h, creation ? &utc : nullptr, nullptr, creation ? nullptr : &utc);
    CloseHandle(h);
}

// Reads names through entryName's cache, so items taken by index come from the last listing of
// that folder.
ObjectInstance* itemAt(ObjectInstance* f, int32_t index) {
    if (!f) return nullptr;
    std::string folder = folderItemPath(f);
    std::string name;
    // The index counts from 1; an index out of range, or a folder that cannot be listed, gives
    // nil.
    return entryName(folder, index, &name) ? newFolderItem(childPath(folder, name)) : nullptr;
}

ObjectInstance* child(ObjectInstance* f, StringValue* name) {
    // The child is only a path joined under the folder; nothing checks that it exists.
    return f ? newFolderItem(childPath(folderItemPath(f), strView(name))) : nullptr;
}

// Paths are resolved against the executable's folder; an empty one names that folder itself.
ObjectInstance* itemBesideExecutable(StringValue* path) {
    std::string folder = executableFolder();
    if (strLength(path) == 0) return newFolderItem(folder);
    return newFolderItem(combinePath(folder, strView(path), true));
}

// Takes a directory query with GetSystemDirectoryA's signature; 0 means failure, and a result of
// at least the buffer size means the buffer was too small, so both give nil.
ObjectInstance* directoryFolder(UINT(__stdcall* query)(LPSTR, UINT)) {
    char buffer[1024];
    UINT n = query(buffer, sizeof buffer);
    return n == 0 || n >= sizeof buffer ? nullptr : newFolderItem(std::string(buffer, n));
}

// Reorders GetTempPathA's size-then-buffer arguments into the buffer-then-size order that
// directoryFolder calls with.
UINT __stdcall tempPath(LPSTR buffer, UINT size) { return GetTempPathA(size, buffer); }

}  // namespace

extern "C" {

// ---- properties ----
StringValue* fileNameGetter(ObjectInstance* f, int32_t) {
    // The last component of the path as splitPath finds it; nil when that component is empty.
    return f ? toValue(splitPath(folderItemPath(f)).name) : nullptr;
}

void fileNameSetter(ObjectInstance* f, int32_t, StringValue* name) {
    if (!f || strLength(name) == 0) return;  // an empty name names no file
    std::string oldPath = folderItemPath(f);
    // The new name replaces the last component. The file is moved only when both paths are usable,
    // but the item takes the new path even when the move fails or no file existed.
    std::string newPath = combinePath(oldPath, strView(name), false);
    if (isUsablePath(oldPath) && isUsablePath(newPath)) MoveFileA(oldPath.c_str(), newPath.c_str());
    setFolderItemPath(f, newPath);
}

StringValue* fileAbsolutePathGetter(ObjectInstance* f, int32_t) { return f ? toValue(folderItemPath(f)) : nullptr; }

int32_t fileExistsGetter(ObjectInstance* f, int32_t) {
    WIN32_FIND_DATAA entry;
    return entryOf(f, &entry) ? 1 : 0;
}

int32_t fileSizeGetter(ObjectInstance* f, int32_t) {
    flushBufferedFiles();  // the size counts what open streams still hold back
    WIN32_FIND_DATAA entry;
    return entryOf(f, &entry) ? static_cast<int32_t>(entry.nFileSizeLow) : 0;
}

int32_t fileRFSizeGetter(ObjectInstance*, int32_t) { return 0; }
// Windows files have no resource fork (ResourceForkLength reads 0), and the
// runtime has no resource-fork stream: both methods answer nil, as they do on
// a file without a fork.
ObjectInstance* FolderItemOpenResourceFork(ObjectInstance*) { return nullptr; }
ObjectInstance* FolderItemCreateResourceFork(ObjectInstance*) { return nullptr; }
int32_t fileDirectoryGetter(ObjectInstance* f, int32_t) { return (attributesOf(f) & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0; }
int32_t fileLockedGetter(ObjectInstance* f, int32_t) { return (attributesOf(f) & FILE_ATTRIBUTE_READONLY) ? 1 : 0; }
void fileLockedSetter(ObjectInstance* f, int32_t, int32_t locked) { changeAttribute(f, FILE_ATTRIBUTE_READONLY, locked != 0); }
int32_t fileVisibleGetter(ObjectInstance* f, int32_t) { return (attributesOf(f) & FILE_ATTRIBUTE_HIDDEN) ? 0 : 1; }
// Visible is the inverse of HIDDEN: setting visible to 0 sets the attribute, and any other value
// clears it.
void fileVisibleSetter(ObjectInstance* f, int32_t, int32_t visible) { changeAttribute(f, FILE_ATTRIBUTE_HIDDEN, visible == 0); }
int32_t fileAliasGetter(ObjectInstance*, int32_t) { return 0; }
StringValue* fileMacTypeGetter(ObjectInstance*, int32_t) { return nullptr; }
StringValue* fileMacCreatorGetter(ObjectInstance*, int32_t) { return nullptr; }
void fileMacTypeSetter(ObjectInstance*, int32_t, StringValue*) {}
void fileMacCreatorSetter(ObjectInstance*, int32_t, StringValue*) {}

// The name of the project file type matched to this path; nil when that name is empty.
StringValue* fileTypeGetter(ObjectInstance* f, int32_t) {
    return f ? toValue(fileTypeNameForPath(folderItemPath(f))) : nullptr;
}

ObjectInstance* folderGetCreation(ObjectInstance* f, int32_t) { return entryDate(f, true); }
ObjectInstance* folderGetModified(ObjectInstance* f, int32_t) { return entryDate(f, false); }
void folderSetCreation(ObjectInstance* f, int32_t, ObjectInstance* date) { setEntryDate(f, date, true); }
void folderSetModified(ObjectInstance* f, int32_t, ObjectInstance* date) { setEntryDate(f, date, false); }

ObjectInstance* folderParentGetter(ObjectInstance* f, int32_t) {
    if (!f) return nullptr;
    std::string path = folderItemPath(f);
    std::string parent = parentPath(path);
    // When parentPath returns the path unchanged, there is no parent and the result is nil.
    return parent == path ? nullptr : newFolderItem(parent);
}

ObjectInstance* folderFindFolder() { return nullptr; }

// Always relists the folder, which refreshes the cache that Item then reads by index.
int32_t fileCountGetter(ObjectInstance* f, int32_t) { return f ? countEntries(folderItemPath(f)) : 0; }

// ---- methods ----
void FolderItemDelete(ObjectInstance* f) {
    if (!f) return;
    std::string path = folderItemPath(f);
    // DeleteFileA removes files only, so an item naming a directory is left in place.
    if (isUsablePath(path)) DeleteFileA(path.c_str());
}

void FolderItemCreateAsFolder(ObjectInstance* f) {
    if (!f) return;
    std::string path = folderItemPath(f);
    // Creates one level only; if the parent is missing, CreateDirectoryA fails and nothing reports
    // it.
    if (isUsablePath(path)) CreateDirectoryA(path.c_str(), nullptr);
}

void FolderItemCopyFileTo(ObjectInstance* f, ObjectInstance* destination) {
    if (!f || !destination) return;
    std::string from = folderItemPath(f);
    std::string to = folderItemPath(destination);
    // A folder destination receives the file under its own name: copying C:\a\x.txt to the folder
    // C:\b targets C:\b\x.txt.
    if (fileDirectoryGetter(destination, 0)) to = childPath(to, splitPath(from).name);
    // A copy onto itself would only risk the file.
    if (!isUsablePath(from) || !isUsablePath(to) || lstrcmpiA(from.c_str(), to.c_str()) == 0) return;
    // A locked destination stays as it is, even where the file system would let an administrator through.
    DWORD target = GetFileAttributesA(to.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY)) return;
    flushBufferedFiles();  // the copy takes what open streams still hold back
    // FALSE lets CopyFileA replace an existing destination that passed the lock check.
    CopyFileA(from.c_str(), to.c_str(), FALSE);
}

// The plain and True forms share one implementation, as do Item and TrueItem.
ObjectInstance* FolderChild(ObjectInstance* f, StringValue* name) { return child(f, name); }
ObjectInstance* FolderTrueChild(ObjectInstance* f, StringValue* name) { return child(f, name); }
ObjectInstance* FolderItemItem(ObjectInstance* f, int32_t index) { return itemAt(f, index); }
ObjectInstance* FolderItemTrueItem(ObjectInstance* f, int32_t index) { return itemAt(f, index); }

void FolderItemLaunch(ObjectInstance* f) {
    if (!f) return;
    std::string path = folderItemPath(f);
    flushBufferedFiles();  // the program opening it sees what open streams hold back
    // Opens the path with the shell's default action; the result is not checked.
    ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOW);
}

ObjectInstance* FolderItemOpenSound(ObjectInstance*) { return nullptr; }
ObjectInstance* FolderItemOpenImage(ObjectInstance* f) { return f ? openPictureFile(folderItemPath(f)) : nullptr; }
void FolderItemSaveAsPicture(ObjectInstance*, ObjectInstance*) {}

// ---- making folder items ----
ObjectInstance* RuntimeGetFolderItem(StringValue* path) { return itemBesideExecutable(path); }
ObjectInstance* RuntimeGetTrueFolderItem(StringValue* path) { return itemBesideExecutable(path); }
// A cancelled or diverted dialog gives nil.
ObjectInstance* RuntimeGetOpenFolderItem(StringValue* fileTypes) { return itemOrNil(askOpenPath(strView(fileTypes))); }
ObjectInstance* RuntimeGetSaveFolderItem(StringValue* fileTypes) { return itemOrNil(askSavePath(strView(fileTypes))); }
ObjectInstance* FolderItemFromPath(const char* path) { return path ? newFolderItem(path) : nullptr; }

// The drive mask is read again on each call, so a count and a later getVolume can see different
// drives.
int32_t getVolumeCount() { return volumeCount(GetLogicalDrives()); }
ObjectInstance* getVolume(int32_t index) { return itemOrNil(volumeAt(GetLogicalDrives(), index)); }

// ---- special folders ----
ObjectInstance* getAppleMenuFolder() { return itemOrNil(shellFolderPath(CSIDL_PROGRAMS)); }
ObjectInstance* getControlPanelsFolder() { return itemOrNil(shellFolderPath(CSIDL_CONTROLS)); }
ObjectInstance* getDesktopFolder() { return itemOrNil(shellFolderPath(CSIDL_DESKTOPDIRECTORY)); }
// Extensions and System both map to the system directory, and Preferences maps to the Windows
// directory.
ObjectInstance* getExtensionsFolder() { return directoryFolder(&GetSystemDirectoryA); }
ObjectInstance* getPreferencesFolder() { return directoryFolder(&GetWindowsDirectoryA); }
ObjectInstance* getStartupItemsFolder() { return itemOrNil(shellFolderPath(CSIDL_STARTUP)); }
// Always nil.
ObjectInstance* getShutdownItemsFolder() { return nullptr; }
ObjectInstance* getFontsFolder() { return itemOrNil(shellFolderPath(CSIDL_FONTS)); }
ObjectInstance* getTrashFolder() { return itemOrNil(shellFolderPath(CSIDL_BITBUCKET)); }
ObjectInstance* getSystemFolder() { return directoryFolder(&GetSystemDirectoryA); }
ObjectInstance* getTemporaryItemsFolder() { return directoryFolder(&tempPath); }

}  // extern "C"

// Releases the path string and clears the field, so the item holds no path once it is destroyed.
extern "C" void folderItemDestructor(ObjectInstance* f, ClassRecord*) {
    StringValue* path = fieldAt<StringValue*>(f, layout::folderItem::Path);
    strUnlock(path);
    setFieldAt<StringValue*>(f, layout::folderItem::Path, nullptr);
}
