/*
 * Keeps a FolderItem's path in the instance's Path string field with a HasPath flag, and answers
 * file-system questions about it through ANSI Win32 calls. Every path is checked by isUsablePath
 * before FindFirstFileA sees it, so an overlong or badly formed path reads as a missing entry.
 * Folder contents go through one process-wide cached listing. countEntries always rebuilds it,
 * while entryName reuses it until a different folder is asked for, so a count followed by indexed
 * reads costs one directory scan. The open and save dialogs are skipped when RUNTIME_MESSAGE_FILE
 * holds a value, and are then answered as cancelled.
 */
#include "io/folder_item.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "io/builtin_instances.h"
#include "io/path_split.h"
#include "io/project_file_types.h"
#include "runtime/message_box.h"
#include "object/builtin_layouts.h"

namespace rt {
namespace {

namespace L = layout::folderItem;

// Only a to z are folded, by shifting them down by 32 to A to Z; other bytes, including those
// above 127, must match exactly, so two spellings that differ only in non-ASCII case count as
// different folders and force a relist.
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

// The single cache that countEntries and entryName share; valid stays false until the first
// relist, so the first entryName call always lists.
struct FolderListing {
    bool valid = false;
    std::string folder;
    std::vector<std::string> names;
};

// A function-local static, made on first call and kept for the life of the process, so every
// caller reads and changes the same listing.
FolderListing& listing() {
    static FolderListing cache;
    return cache;
}

// The cache is marked valid for folder before anything can fail, so an unusable path or a failed
// search leaves an empty listing that entryName keeps reusing for that folder instead of scanning
// again.
void relist(const std::string& folder) {
    FolderListing& cache = listing();
    cache.names.clear();
    cache.folder = folder;
    cache.valid = true;
    // For C:\Data the pattern is C:\Data\*.*; a pattern of MAX_PATH characters or more is refused
    // rather than passed to the ANSI call.
    std::string pattern = childPath(folder, "*.*");
    if (!isUsablePath(folder) || pattern.size() >= MAX_PATH) return;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    // A folder that is missing or cannot be searched leaves the listing empty.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string_view name = entry.cFileName;
        // The dot entries are dropped so that index 1 names the first real entry.
        if (name != "." && name != "..") cache.names.emplace_back(name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// Present drive bits in volume order.
std::vector<int> driveBits(uint32_t mask) {
    // Bits 2 and up (C: onward) come first, then bit 0 and bit 1; for a mask of 0x0D (bits 0, 2
    // and 3) the result is 2, 3, 0.
    std::vector<int> bits;
    for (int bit = 2; bit < 32; ++bit)
        if (mask & (1u << bit)) bits.push_back(bit);
    for (int bit = 0; bit < 2; ++bit)
        if (mask & (1u << bit)) bits.push_back(bit);
    return bits;
}

// Returns true, after showing a message captioned with which, only when the variable holds a
// non-empty value that fits in MAX_PATH; an unset variable or one too long for the buffer lets the
// real dialog run.
bool dialogsDiverted(const char* which, std::string_view names) {
    char file[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", file, sizeof file);
    if (n == 0 || n >= sizeof file) return false;
    std::string text = "no dialog shown for the file types \"" + std::string(names) + "\"; answered as cancelled";
    showMessageWithCaption(which, text.c_str());
    return true;
}

// Builds the filter and default extension from the named project file types, then runs the common
// open or save dialog; a cancel or any failure gives an empty string.
std::string runFileDialog(bool save, std::string_view names) {
    std::vector<const ProjectFileType*> types = fileTypesNamed(names);
    std::string filter = dialogFilter(types);
    std::string extension = defaultExtension(types);
    // The dialog writes the chosen path here, bounded by nMaxFile to 256 bytes including the
    // terminator.
    char file[256] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    // The front window owns the dialog, so that the application's windows stay
    // disabled while it is up (GetActiveWindow is null whenever the
    // application is not in the foreground, which leaves the dialog ownerless).
    ofn.hwndOwner = static_cast<HWND>(messageOwner());
    // When none of the named types is found, the dialog gets no filter at all.
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    BOOL ok;
    if (save) {
        ofn.Flags = 0x806;  // OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT
        // The default extension is given only to the save dialog, which appends it to a name typed
        // without one.
        if (!extension.empty()) ofn.lpstrDefExt = extension.c_str();
        ok = GetSaveFileNameA(&ofn);
    } else {
        ofn.Flags = 0x1804;  // OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY
        ok = GetOpenFileNameA(&ofn);
    }
    return ok ? std::string(file) : std::string();
}

}  // namespace

// Cuts the module path at its last backslash; n equal to the buffer size means the path was
// truncated, so it and a failed call both give an empty string.
std::string executableFolder() {
    char buffer[1024];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string path(buffer, n);
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

bool isUsablePath(std::string_view path) {
    if (path.empty() || path.size() >= MAX_PATH) return false;
    size_t start = splitPath(path).root.size();
    if (path.size() > 1 && path[1] == ':') start = std::max<size_t>(start, 2);
    for (size_t i = start; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // Control characters and the characters Windows forbids in names are refused anywhere past
        // the root; backslash and slash pass as separators.
        if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*' || c == ':')
            return false;
    }
    return true;
}

std::string childPath(std::string_view path, std::string_view name) {
    std::string joined(path);
    // An empty path gets the backslash too, so childPath("", "a") gives \a.
    if (joined.empty() || joined.back() != '\\') joined += '\\';
    joined += name;
    return joined;
}

ObjectInstance* newFolderItem(std::string_view path) {
    ObjectInstance* f = newBuiltIn("FolderItem");
    setFolderItemPath(f, path);
    return f;
}

std::string folderItemPath(ObjectInstance* f) {
    // An item never given a path takes the executable's folder and stores it, so later reads
    // return that same folder.
    if (!fieldAt<uint8_t>(f, L::HasPath)) setFolderItemPath(f, executableFolder());
    return std::string(strView(fieldAt<StringValue*>(f, L::Path)));
}

// The new value goes into the slot through strAssign before strUnlock is called on it, and HasPath
// is set last, after which folderItemPath stops substituting the executable's folder.
void setFolderItemPath(ObjectInstance* f, std::string_view path) {
    StringValue* slot = fieldAt<StringValue*>(f, L::Path);
    StringValue* value = strFromView(path);
    strAssign(&slot, value);
    strUnlock(value);
    setFieldAt<StringValue*>(f, L::Path, slot);
    setFieldAt<uint8_t>(f, L::HasPath, 1);
}

// Wildcards never reach FindFirstFileA here, because isUsablePath refuses * and ?, so the search
// names one entry and the handle is closed at once.
bool findEntry(const std::string& path, WIN32_FIND_DATAA* entry) {
    if (!isUsablePath(path)) return false;
    HANDLE find = FindFirstFileA(path.c_str(), entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

int32_t countEntries(const std::string& folder) {
    relist(folder);
    return static_cast<int32_t>(listing().names.size());
}

bool entryName(const std::string& folder, int32_t index, std::string* name) {
    FolderListing& cache = listing();
    // The last listing is reused unless the folder differs, ignoring ASCII case; changes on disk
    // since then are not seen until countEntries runs or another folder is listed.
    if (!cache.valid || !asciiEqualNoCase(cache.folder, folder)) relist(folder);
    // Index 1 is the first name: with 3 names, 1 to 3 are accepted and 0 or 4 give false.
    if (index < 1 || index > static_cast<int32_t>(cache.names.size())) return false;
    *name = cache.names[index - 1];
    return true;
}

int32_t volumeCount(uint32_t driveMask) { return static_cast<int32_t>(driveBits(driveMask).size()); }

std::string volumeAt(uint32_t driveMask, int32_t index) {
    std::vector<int> bits = driveBits(driveMask);
    // The index counts from 0 over the reordered bits: with A:, C: and D: present, 0 is C: and 2
    // is A:.
    if (index < 0 || index >= static_cast<int32_t>(bits.size())) return std::string();
    // Bit n becomes the letter n places after A, followed by a colon.
    return std::string(1, static_cast<char>('A' + bits[index])) + ":";
}

std::string shellFolderPath(int csidl) {
    IMalloc* allocator = nullptr;
    // The shell allocator is needed to free the item list that SHGetSpecialFolderLocation returns.
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return std::string();
    std::string result;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items) {
        char buffer[1024] = "";
        // A shell folder with no file-system path fails here and leaves the result empty.
        if (SHGetPathFromIDListA(items, buffer)) result = buffer;
        allocator->Free(items);
    }
    allocator->Release();
    return result;
}

std::string askOpenPath(std::string_view fileTypeNames) {
    if (dialogsDiverted("Open dialog", fileTypeNames)) return std::string();
    return runFileDialog(false, fileTypeNames);
}

std::string askSavePath(std::string_view fileTypeNames) {
    if (dialogsDiverted("Save dialog", fileTypeNames)) return std::string();
    return runFileDialog(true, fileTypeNames);
}

}  // namespace rt
