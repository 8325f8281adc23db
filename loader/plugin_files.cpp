/*
 * Turns the image's embedded plug-in list into loaded DLLs, then binds the image's deferred
 * symbols. Win32InstallPlugins only keeps the list pointer. installEmbeddedPlugins later takes it,
 * checks every record against the data segment, writes or reuses each file through writePluginFile
 * and hands the full path to the plug-in hooks. bindDeferredSymbols resolves each deferred symbol
 * through the same hooks and patches its chain in the code segment.
 */
#include "loader/plugin_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "loader/image_loader.h"
#include "loader/plugin_files_folder.h"
#include "runtime/fatal_image_error.h"
#include "plugins/plugin_registry.h"

namespace rt {
namespace {
// Set by Win32InstallPlugins and cleared by installEmbeddedPlugins, so a stored list is processed
// at most once.
const void* storedList = nullptr;

ClassRecord* findControl(std::string_view name) { return plugins::findRegisteredControl(name); }
ClassRecord* findClass(std::string_view name) { return plugins::findRegisteredClass(name); }
void reportToDiagnostics(const std::string& text) { plugins::addDiagnostic(text); }
}  // namespace

void storeEmbeddedPluginList(const void* list) { storedList = list; }

PluginHooks& pluginHooks() {
    // Built once on first use from the plug-in registry's routines; the returned reference lets
    // tests overwrite any member.
    static PluginHooks hooks{&plugins::loadPlugin, &findControl, &findClass, &plugins::resolveDeferredSymbol,
                             &reportToDiagnostics};
    return hooks;
}

std::string readEmbeddedPluginList(const void* list, const SegmentBounds& bounds,
                                   std::vector<EmbeddedPluginFile>& files) {
    std::vector<EmbeddedPluginFile> found;
    // Every record takes at least 13 bytes, so a longer list must loop.
    const uint64_t mostRecords = (bounds.dataEnd - bounds.dataBegin) / 13 + 1;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(list); at != 0;) {
        std::string where = "embedded plug-in file " + std::to_string(found.size() + 1);
        if (found.size() >= mostRecords) return "the list of embedded plug-in files loops";
        // The 13 bytes cover the link, the size, the 4 unused bytes and the name-length byte, so
        // body[4] below is readable.
        if (!bounds.holdsData(at, 13)) return where + " lies outside the data segment";
        uint32_t next, size;
        std::memcpy(&next, reinterpret_cast<const void*>(at), 4);
        std::memcpy(&size, reinterpret_cast<const void*>(at + 4), 4);
        if (!bounds.holdsData(at + 8, size)) return where + " runs past the data segment";
        const auto* body = reinterpret_cast<const uint8_t*>(at + 8);
        uint8_t nameLength = body[4];
        // size counts the 4 unused bytes, the length byte and the name, so this check keeps the
        // contents' length from wrapping below zero.
        if (size < uint32_t(nameLength) + 5) return where + " is shorter than its name";
        EmbeddedPluginFile file;
        file.name.assign(reinterpret_cast<const char*>(body + 5), nameLength);
        file.contents = body + 5 + nameLength;
        file.length = size - (nameLength + 5);
        // A name that climbs out of the folder or names another drive is not a file name.
        if (file.name.empty() || file.name.find_first_of("\\/:") != std::string::npos || file.name == "." ||
            file.name == "..")
            return where + " has no plain file name";
        found.push_back(std::move(file));
        // The link is an absolute address; zero ends the list.
        at = next;
    }
    // The caller's vector is replaced only when the whole list is valid.
    files = std::move(found);
    return {};
}

namespace {

// Whether the open file holds exactly these bytes.
bool holdsBytes(HANDLE file, const uint8_t* bytes, uint32_t length) {
    LARGE_INTEGER size;
    // The size must match exactly; the comparison reads from the handle's current position, the
    // start of a freshly opened file.
    if (!GetFileSizeEx(file, &size) || size.QuadPart != length) return false;
    std::vector<uint8_t> block(64 * 1024);
    for (uint32_t at = 0; at < length;) {
        DWORD want = static_cast<DWORD>(std::min<uint32_t>(length - at, static_cast<uint32_t>(block.size()))), got = 0;
        if (!ReadFile(file, block.data(), want, &got, nullptr) || got != want) return false;
        if (std::memcmp(block.data(), bytes + at, want) != 0) return false;
        at += want;
    }
    return true;
}

// Opened for reading with writers and deleters shut out, so the bytes that
// were compared are the bytes that get loaded.
HANDLE openGuarded(const std::string& path) {
    // Sharing read access only means other opens for writing or deleting fail while this handle
    // stays open.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool writeWhole(const std::string& path, const EmbeddedPluginFile& file, std::string& why) {
    // No sharing and user-only security while writing; CREATE_ALWAYS replaces a file whose bytes
    // differed.
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, userOnlySecurity(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        why = "it could not be written to " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DWORD written = 0;
    bool whole = WriteFile(out, file.contents, file.length, &written, nullptr) && written == file.length;
    // The file is flushed before closing, even after a short write; either failure marks it as not
    // whole.
    whole = FlushFileBuffers(out) && whole;
    CloseHandle(out);
    if (!whole) why = "only part of it could be written to " + path;
    return whole;
}

}  // namespace

PluginOnDisk::~PluginOnDisk() {
    if (guard != INVALID_HANDLE_VALUE) CloseHandle(guard);
}

PluginOnDisk writePluginFile(const EmbeddedPluginFile& file, std::string_view application) {
    PluginOnDisk result;
    std::string path = pluginFilePath(application, file.name, file.contents, file.length);
    if (path.empty()) {
        result.failure = "there is no local application-data folder to write it to";
        return result;
    }
    // makePrivateFolderFor fills in the failure text itself when it returns false.
    if (!makePrivateFolderFor(path, result.failure)) return result;
    // A copy from an earlier run is used when it holds the same bytes.
    HANDLE guard = openGuarded(path);
    if (guard != INVALID_HANDLE_VALUE && !holdsBytes(guard, file.contents, file.length)) {
        CloseHandle(guard);
        guard = INVALID_HANDLE_VALUE;
    }
    if (guard == INVALID_HANDLE_VALUE) {
        if (!writeWhole(path, file, result.failure)) return result;
        // Reopened and compared again, so the guard covers the bytes actually on disk, not merely
        // the bytes handed to WriteFile.
        guard = openGuarded(path);
        if (guard == INVALID_HANDLE_VALUE || !holdsBytes(guard, file.contents, file.length)) {
            if (guard != INVALID_HANDLE_VALUE) CloseHandle(guard);
            result.failure = "the file written to " + path + " does not hold the plug-in's bytes";
            return result;
        }
    }
    result.path = path;
    result.guard = guard;
    return result;
}

void installEmbeddedPlugins() {
    const void* list = storedList;
    storedList = nullptr;
    if (!list) return;
    std::vector<EmbeddedPluginFile> files;
    std::string failure = readEmbeddedPluginList(list, imageSegmentBounds(), files);
    // A damaged list goes to failDamagedImage before any file is written.
    if (!failure.empty()) failDamagedImage(failure);
    const std::string application = applicationName();
    for (const auto& file : files) {
        // written lives until the end of the iteration, so its guard is closed only after
        // loadPlugin has returned.
        PluginOnDisk written = writePluginFile(file, application);
        if (!written.failure.empty()) {
            // Never loaded: a DLL of that name elsewhere is not what the application carries.
            if (pluginHooks().report)
                pluginHooks().report("The plug-in " + file.name + " was not loaded: " + written.failure + ".");
            continue;
        }
        // A full path: no search order is consulted. The guard keeps the file
        // as it was compared until the loader has mapped it.
        if (pluginHooks().loadPlugin) pluginHooks().loadPlugin(written.path.c_str());
    }
}

void bindDeferredSymbols() {
    auto& symbols = deferredSymbols();
    if (symbols.empty()) return;
    // The code is writable only for these patches; closed again on return.
    ImageCodeWriteWindow writable;
    // Records are taken from the front, newest first, and each is removed before it is bound.
    while (!symbols.empty()) {
        DeferredSymbol symbol = symbols.front();
        symbols.erase(symbols.begin());
        std::string_view text = symbol.text;
        // Example: text "MForm!Show" gives kind 'M', class "Form" and member "Show"; "MShow" gives
        // an empty class and member "Show"; an empty text gives kind '\0'.
        char kind = text.empty() ? '\0' : text[0];
        std::string_view rest = text.empty() ? text : text.substr(1);
        size_t bang = rest.find('!');
        std::string_view className = bang == std::string_view::npos ? std::string_view() : rest.substr(0, bang);
        std::string_view member = bang == std::string_view::npos ? rest : rest.substr(bang + 1);
        auto resolve = pluginHooks().resolveDeferredSymbol;
        void* routine = resolve ? resolve(kind, className, member) : nullptr;
        std::string failure;
        if (!routine)
            failure = "The application could not be loaded because the plug-in routine " + symbol.text +
                      " could not be found.";
        else
            failure = bindChain(loadedImage().code, symbol.chainHead, routine, ("!" + symbol.text).c_str());
        // Either failure ends the program at this symbol; later records stay unbound.
        if (!failure.empty()) endWithMessage(failure);
    }
}

}  // namespace rt

// Called by the image; it only stores the pointer.
extern "C" void Win32InstallPlugins(void* list) { rt::storeEmbeddedPluginList(list); }
