#include "loader/plugin_files.h"

#include <windows.h>

#include <cstring>

#include "runtime/fatal_image_error.h"
#include "loader/image_loader.h"
#include "plugins/plugin_registry.h"

namespace rt {
namespace {
const void* storedList = nullptr;

ClassRecord* findControl(std::string_view name) { return plugins::findRegisteredControl(name); }
ClassRecord* findClass(std::string_view name) { return plugins::findRegisteredClass(name); }
}  // namespace

void storeEmbeddedPluginList(const void* list) { storedList = list; }

PluginHooks& pluginHooks() {
    static PluginHooks hooks{&plugins::loadPlugin, &findControl, &findClass, &plugins::resolveDeferredSymbol};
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
        if (!bounds.holdsData(at, 13)) return where + " lies outside the data segment";
        uint32_t next, size;
        std::memcpy(&next, reinterpret_cast<const void*>(at), 4);
        std::memcpy(&size, reinterpret_cast<const void*>(at + 4), 4);
        if (!bounds.holdsData(at + 8, size)) return where + " runs past the data segment";
        const auto* body = reinterpret_cast<const uint8_t*>(at + 8);
        uint8_t nameLength = body[4];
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
        at = next;
    }
    files = std::move(found);
    return {};
}

std::string writePluginFile(const EmbeddedPluginFile& file) {
    char folder[1024];
    std::string path;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UINT n = attempt == 0 ? GetSystemDirectoryA(folder, sizeof folder) : GetWindowsDirectoryA(folder, sizeof folder);
        if (n == 0 || n >= sizeof folder) continue;
        path = std::string(folder) + "\\" + file.name;
        HFILE out = _lcreat(path.c_str(), 0);
        if (out == HFILE_ERROR) continue;
        _lwrite(out, reinterpret_cast<LPCCH>(file.contents), file.length);
        _lclose(out);
        break;
    }
    return path;
}

void installEmbeddedPlugins() {
    const void* list = storedList;
    storedList = nullptr;
    if (!list) return;
    std::vector<EmbeddedPluginFile> files;
    std::string failure = readEmbeddedPluginList(list, imageSegmentBounds(), files);
    if (!failure.empty()) failDamagedImage(failure);
    for (const auto& file : files) {
        std::string path = writePluginFile(file);
        // Offered to the loader whether or not the file could be written.
        if (pluginHooks().loadPlugin) pluginHooks().loadPlugin(path.c_str());
    }
}

void bindDeferredSymbols() {
    auto& symbols = deferredSymbols();
    while (!symbols.empty()) {
        DeferredSymbol symbol = symbols.front();
        symbols.erase(symbols.begin());
        std::string_view text = symbol.text;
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
        if (!failure.empty()) endWithMessage(failure);
    }
}

}  // namespace rt

extern "C" void Win32InstallPlugins(void* list) { rt::storeEmbeddedPluginList(list); }
