#include "loader/image_loader.h"

#include <windows.h>

#include <cstring>

#include "loader/call_trace.h"
#include "loader/crash_report.h"
#include "loader/entry_table.h"
#include "runtime/library_loading.h"
#include "runtime/message_box.h"
#include "runtime/resource_block.h"
#include "object/string_value.h"

namespace rt {
namespace {

Image theImage;

enum class BlockKind { code, data, heap };

// The folder the image came from (the executable's, or the development
// files'), ending in a backslash: DLLs the image imports are looked for there.
std::string theImageFolder;

// The code segment as protectImageCode left it read+execute; empty while it
// is writable (before binding, or kept writable on request).
ImageBlock protectedCode;

struct LoadedLibrary {
    std::string name;
    HMODULE module;
};
std::vector<LoadedLibrary> loadedLibraries;

uint32_t readLE32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void writeLE32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

std::string hex(uint32_t v) {
    char text[16];
    wsprintfA(text, "0x%X", v);
    return text;
}

// The code segment is executed where it lies: it is written while it is read,
// bound and relocated, then the loader makes it read+execute (protectImageCode). The data
// segment gets pages of its own that are never executable. The other two
// blocks are plain heap memory.
uint8_t* allocateBlock(uint32_t length, BlockKind kind) {
    switch (kind) {
        case BlockKind::code:
            return static_cast<uint8_t*>(
                VirtualAlloc(nullptr, length ? length : 1, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        case BlockKind::data:
            return static_cast<uint8_t*>(
                VirtualAlloc(nullptr, length ? length : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        case BlockKind::heap:
            break;
    }
    return static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, length ? length : 1));
}

void freeBlock(ImageBlock& block, BlockKind kind) {
    if (!block.bytes) return;
    if (kind == BlockKind::heap)
        HeapFree(GetProcessHeap(), 0, block.bytes);
    else
        VirtualFree(block.bytes, 0, MEM_RELEASE);
    block = {};
}

void freeImage(Image& image) {
    freeBlock(image.code, BlockKind::code);
    freeBlock(image.imports, BlockKind::heap);
    freeBlock(image.data, BlockKind::data);
    freeBlock(image.relocations, BlockKind::heap);
}

struct BlockSpec {
    const char* what;
    const char* developmentFile;
    BlockKind kind;
};
// The order of the appended layout.
const BlockSpec kAppendedOrder[4] = {
    {"code segment", "code1.dat", BlockKind::code},
    {"import records", "code2.dat", BlockKind::heap},
    {"data segment", "data1.dat", BlockKind::data},
    {"relocation words", "data2.dat", BlockKind::heap},
};
ImageBlock* blockOf(Image& image, int i) {
    ImageBlock* blocks[4] = {&image.code, &image.imports, &image.data, &image.relocations};
    return blocks[i];
}

bool readExactly(HANDLE f, void* buffer, DWORD length) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length) {
        DWORD got = 0;
        if (!ReadFile(f, p, length, &got, nullptr) || got == 0) return false;
        p += got;
        length -= got;
    }
    return true;
}

std::string traceFilePath() {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_TRACE_IMPORTS", path, sizeof path);
    return (n && n < sizeof path) ? std::string(path) : std::string();
}

void traceImport(const std::string& line) {
    static const std::string path = traceFilePath();
    if (path.empty()) return;
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

// Walks a chain without changing it: every link must lie inside the code
// segment, and a chain can hold no more sites than the segment has words.
std::string checkChain(const ImageBlock& code, uint32_t head, const char* name) {
    uint32_t sites = 0;
    for (uint32_t site = head; site != 0; site = readLE32(code.bytes + site)) {
        if (code.length < 4 || site > code.length - 4)
            return std::string("the fix-up chain of ") + name + " leads to " + hex(site) + ", outside the code segment";
        if (++sites > code.length / 4) return std::string("the fix-up chain of ") + name + " loops";
    }
    return {};
}

bool fileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A library an image imports: one already in the process by that name; else
// the file of that name in the image's folder, by full path; else the system
// folder's; else the restricted search, which never reaches the current
// directory (restrictDllSearch took it out at start).
HMODULE loadImportedLibrary(const std::string& library) {
    if (library.empty()) return nullptr;
    if (isFullPath(library)) return loadLibraryByFullPath(library.c_str());
    const bool bareName = library.find_first_of("\\/:") == std::string::npos;
    if (!bareName) {
        // A relative path names a file below the image's folder.
        if (theImageFolder.empty()) return nullptr;
        return loadLibraryByFullPath((theImageFolder + library).c_str());
    }
    if (HMODULE present = GetModuleHandleA(library.c_str())) return LoadLibraryA(library.c_str()) ? present : nullptr;
    if (!theImageFolder.empty() && fileExists(theImageFolder + library))
        return loadLibraryByFullPath((theImageFolder + library).c_str());
    if (HMODULE system = loadSystemLibrary(library.c_str())) return system;
    return LoadLibraryA(library.c_str());
}

std::string bindDllImport(const ImageBlock& code, uint32_t head, const std::string& text) {
    // text is what follows "!X": library "!" routine.
    size_t bang = text.find('!');
    std::string library = bang == std::string::npos ? std::string() : text.substr(0, bang);
    std::string routine = bang == std::string::npos ? text : text.substr(bang + 1);
    traceImport(text + "@" + library + "@" + routine);
    HMODULE module = nullptr;
    for (const auto& loaded : loadedLibraries)
        if (nameEqual(loaded.name, library)) module = loaded.module;
    if (!module) {
        module = loadImportedLibrary(library);
        if (!module)
            return "The application could not be loaded because a necessary shared library " + library +
                   " could not be found.";
        loadedLibraries.push_back({library, module});
    }
    FARPROC address = GetProcAddress(module, routine.c_str());
    if (!address)
        return "The application could not be loaded because the routine " + routine +
               " could not be found in the shared library " + library + ".";
    return bindChain(code, head, reinterpret_cast<const void*>(address), ("!X" + text).c_str());
}

}  // namespace

const Image& loadedImage() { return theImage; }
Image& mutableLoadedImage() { return theImage; }
int loadedLibraryCount() { return static_cast<int>(loadedLibraries.size()); }

std::vector<DeferredSymbol>& deferredSymbols() {
    static std::vector<DeferredSymbol> list;
    return list;
}

void* resolveEntryPoint(const char* name) {
    int slot = findEntrySlot(name);
    return slot < 0 ? nullptr : kEntryTable[slot].routine;
}

void releaseImage(Image& image) { freeImage(image); }

ImageLocation readPickleResource() {
    ImageLocation location;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(101), "PICKLE");
    if (!resource || SizeofResource(nullptr, resource) < 8) return location;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes || std::memcmp(bytes, "PICK", 4) == 0) return location;
    location.imageOffset = readLE32(bytes);
    location.resourceBlockOffset = readLE32(bytes + 4);
    return location;
}

std::string readAppendedImage(const char* exePath, uint32_t offset, Image& image) {
    HANDLE f = CreateFileA(exePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return damagedImageMessage("the executable " + std::string(exePath) + " cannot be read");
    DWORD sizeHigh = 0;
    uint64_t fileSize = GetFileSize(f, &sizeHigh) | (uint64_t(sizeHigh) << 32);
    std::string failure;
    uint64_t position = offset;
    if (position > fileSize) failure = "the image offset " + hex(offset) + " lies past the end of the executable";
    if (failure.empty() && SetFilePointer(f, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        failure = "the image offset " + hex(offset) + " cannot be reached";
    for (int i = 0; i < 4 && failure.empty(); ++i) {
        uint8_t lengthBytes[4];
        if (fileSize - position < 4 || !readExactly(f, lengthBytes, 4)) {
            failure = std::string("the length of the ") + kAppendedOrder[i].what + " is missing";
            break;
        }
        position += 4;
        uint32_t length = readLE32(lengthBytes);
        if (length > fileSize - position) {
            failure = std::string("the ") + kAppendedOrder[i].what + " (" + std::to_string(length) +
                      " bytes) runs past the end of the file";
            break;
        }
        ImageBlock* block = blockOf(image, i);
        block->bytes = allocateBlock(length, kAppendedOrder[i].kind);
        block->length = length;
        if (!block->bytes) {
            failure = "no memory for the " + std::string(kAppendedOrder[i].what);
            break;
        }
        if (length && !readExactly(f, block->bytes, length)) {
            failure = std::string("the ") + kAppendedOrder[i].what + " cannot be read";
            break;
        }
        position += length;
    }
    CloseHandle(f);
    if (!failure.empty()) {
        freeImage(image);
        return failure.rfind("The application", 0) == 0 ? failure : damagedImageMessage(failure);
    }
    return {};
}

std::string readDevelopmentImage(Image& image) {
    for (int i = 0; i < 4; ++i) {
        const BlockSpec& spec = kAppendedOrder[i];
        HANDLE f = CreateFileA(spec.developmentFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            freeImage(image);
            return damagedImageMessage(std::string("the development file \"") + spec.developmentFile + "\" is missing");
        }
        DWORD sizeHigh = 0;
        DWORD length = GetFileSize(f, &sizeHigh);
        ImageBlock* block = blockOf(image, i);
        bool ok = sizeHigh == 0 && length != INVALID_FILE_SIZE;
        if (ok) {
            block->bytes = allocateBlock(length, spec.kind);
            block->length = length;
            ok = block->bytes && (length == 0 || readExactly(f, block->bytes, length));
        }
        CloseHandle(f);
        if (!ok) {
            freeImage(image);
            return damagedImageMessage(std::string("the development file \"") + spec.developmentFile +
                                       "\" cannot be read");
        }
    }
    return {};
}

std::string bindChain(const ImageBlock& code, uint32_t head, const void* target, const char* name) {
    // One pass: each link is checked before its site is written. A damaged chain
    // stops the load part-way, which is harmless since a refused image never runs.
    const uint32_t codeBase = reinterpret_cast<uint32_t>(code.bytes);
    const uint32_t lastSite = code.length < 4 ? 0 : code.length - 4;
    const uint32_t maxSites = code.length / 4;
    uint32_t sites = 0;
    for (uint32_t site = head; site != 0;) {
        if (code.length < 4 || site > lastSite)
            return damagedImageMessage(std::string("the fix-up chain of ") + name + " leads to " + hex(site) +
                                       ", outside the code segment");
        if (++sites > maxSites) return damagedImageMessage(std::string("the fix-up chain of ") + name + " loops");
        uint32_t next = readLE32(code.bytes + site);
        writeLE32(code.bytes + site, reinterpret_cast<uint32_t>(target) - (codeBase + site + 4));
        site = next;
    }
    return {};
}

std::string bindImports(Image& image, EntryResolver resolver) {
    const uint8_t* records = image.imports.bytes;
    const uint32_t length = image.imports.length;
    uint32_t position = 0;
    while (position < length) {
        uint32_t recordStart = position;
        uint8_t kind = records[position++];
        if (kind == 1) {
            if (length - position < 5 || length - position - 5 < records[position + 4])
                return damagedImageMessage("the import record at byte " + std::to_string(recordStart) + " is cut short");
            uint32_t head = readLE32(records + position);
            uint8_t nameLength = records[position + 4];
            // The loader copies the name and terminates it: it ends at its first zero byte.
            char name[256];
            std::memcpy(name, records + position + 5, nameLength);
            name[nameLength] = 0;
            position += 5 + nameLength;
            std::string failure;
            if (name[0] != '!') {
                void* routine = resolver(name);
                if (!routine)
                    failure = std::string("The application could not be loaded because the routine ") + name +
                              " could not be found in the runtime.";
                else
                    failure = bindChain(image.code, head, routine, name);
            } else if (name[1] == 'X') {
                failure = bindDllImport(image.code, head, name + 2);
            } else {
                failure = checkChain(image.code, head, name);
                if (!failure.empty()) failure = damagedImageMessage(failure);
                else deferredSymbols().insert(deferredSymbols().begin(), {name + 1, head});
            }
            if (!failure.empty()) return failure;
        } else if (kind == 2) {
            if (length - position < 4)
                return damagedImageMessage("the import record at byte " + std::to_string(recordStart) + " is cut short");
            uint32_t offset = readLE32(records + position);
            position += 4;
            if (image.code.length < 4 || offset > image.code.length - 4)
                return damagedImageMessage("a data reference at code offset " + hex(offset) +
                                           " lies outside the code segment");
            uint8_t* word = image.code.bytes + offset;
            writeLE32(word, readLE32(word) + reinterpret_cast<uint32_t>(image.data.bytes));
        }
        // Any other kind byte is skipped; the next byte starts the next record.
    }
    return {};
}

std::string applyRelocations(Image& image) {
    // Everything in locals: the writes into the data segment cannot then make
    // the compiler read the image's fields again for each word.
    const uint32_t wordCount = image.relocations.length / 2;
    const uint8_t* const words = image.relocations.bytes;
    uint8_t* const data = image.data.bytes;
    const uint32_t dataLength = image.data.length;
    // Bits 9 and 10 of a run word (0x4000 to 0x47FF): 0x4000 and 0x4600 add
    // the code base, 0x4200 the data base; 0x4400 is no run.
    const uint32_t codeBase = reinterpret_cast<uint32_t>(image.code.bytes);
    const uint32_t runBases[4] = {codeBase, reinterpret_cast<uint32_t>(data), 0, codeBase};
    // A run that would leave the data segment stops the load; the words already
    // relocated do no harm because nothing of a refused image runs. The cursor
    // never passes dataLength + 1: a skip beyond the end leaves it there, where
    // the next run fails just as it would further on.
    const uint32_t beyondEnd = dataLength == UINT32_MAX ? dataLength : dataLength + 1;
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < wordCount; ++i) {
        uint32_t w = words[2 * i] | (words[2 * i + 1] << 8);
        if ((w & 0xF000) == 0x8000) {
            uint32_t skip = (w & 0x0FFF) + 1;
            cursor = skip < beyondEnd - cursor ? cursor + skip : beyondEnd;
            continue;
        }
        if ((w & 0xF800) != 0x4000 || ((w >> 9) & 3) == 2) continue;  // ignored; the cursor stays
        const uint32_t base = runBases[(w >> 9) & 3];
        const uint32_t bytes = ((w & 0x01FF) + 1) * 4;
        if (cursor > dataLength || bytes > dataLength - cursor)
            return damagedImageMessage("relocation word " + std::to_string(i) + " (" + hex(w) +
                                       ") runs past the end of the data segment");
        for (uint8_t *p = data + cursor, *end = p + bytes; p != end; p += 4) writeLE32(p, readLE32(p) + base);
        cursor += bytes;
    }
    return {};
}

std::string findEntry(const Image& image, void (**entry)()) {
    if (image.data.length < 4) return damagedImageMessage("the data segment is too short to hold the entry address");
    uint32_t address = readLE32(image.data.bytes);
    uint32_t codeBase = reinterpret_cast<uint32_t>(image.code.bytes);
    if (address < codeBase || address - codeBase >= image.code.length)
        return damagedImageMessage("the entry address lies outside the code segment");
    *entry = reinterpret_cast<void (*)()>(address);
    return {};
}

std::string currentFolder() {
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) return std::string();
    std::string path(folder, n);
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

const std::string& imageFolder() { return theImageFolder; }
void setImageFolder(const std::string& folder) { theImageFolder = folder; }

bool imageCodeStaysWritable() {
    char value[8];
    DWORD n = GetEnvironmentVariableA(kWritableImageCodeVariable, value, sizeof value);
    return n == 1 && value[0] == '1';
}

void protectImageCode(Image& image) {
    if (!image.code.bytes || imageCodeStaysWritable()) return;
    DWORD previous;
    if (!VirtualProtect(image.code.bytes, image.code.length ? image.code.length : 1, PAGE_EXECUTE_READ, &previous))
        return;
    FlushInstructionCache(GetCurrentProcess(), image.code.bytes, image.code.length);
    protectedCode = image.code;
}

ImageCodeWriteWindow::ImageCodeWriteWindow() {
    const ImageBlock& code = theImage.code;
    if (!protectedCode.bytes || code.bytes != protectedCode.bytes) return;
    DWORD previous;
    // Still executable while open: a thread a plug-in started may be running
    // image code meanwhile.
    open_ = VirtualProtect(code.bytes, code.length ? code.length : 1, PAGE_EXECUTE_READWRITE, &previous) != 0;
}

ImageCodeWriteWindow::~ImageCodeWriteWindow() {
    if (!open_) return;
    DWORD previous;
    VirtualProtect(protectedCode.bytes, protectedCode.length ? protectedCode.length : 1, PAGE_EXECUTE_READ,
                   &previous);
    FlushInstructionCache(GetCurrentProcess(), protectedCode.bytes, protectedCode.length);
}

bool loadAndRunImage() {
    ImageLocation location = readPickleResource();
    std::string failure;
    if (location.imageOffset != 0) {
        char exePath[512];
        DWORD n = GetModuleFileNameA(nullptr, exePath, sizeof exePath);
        if (n == 0 || n >= sizeof exePath) {
            failure = damagedImageMessage("the path of the executable cannot be found");
        } else {
            theImageFolder = executableFolderPath();
            failure = readAppendedImage(exePath, location.imageOffset, theImage);
            // A block kept apart from an appended image lies beside the
            // executable, wherever the application was started from.
            if (location.resourceBlockOffset == 0)
                setResourceBlock(theImageFolder + "data3.dat", 0);
            else if (location.resourceBlockOffset != 0xFFFFFFFFu)
                setResourceBlock(exePath, location.resourceBlockOffset);
        }
    } else {
        // Development files are read from the current directory: that folder
        // is the image's from now on, even if the image changes directory.
        theImageFolder = currentFolder();
        failure = readDevelopmentImage(theImage);
        setResourceBlock(theImageFolder + "data3.dat", 0);
    }
    // Crash reports name the image by its blocks as read, before binding patches them.
    if (failure.empty()) noteImageIdentity(theImage, location.imageOffset != 0);
    // Tracing is chosen here, once: an untraced run binds straight to the routines.
    if (failure.empty()) failure = bindImports(theImage, entryResolverForThisRun());
    if (failure.empty()) failure = applyRelocations(theImage);
    void (*entry)() = nullptr;
    if (failure.empty()) failure = findEntry(theImage, &entry);
    if (!failure.empty()) {
        showRuntimeMessage(failure.c_str());
        return false;
    }
    // The relocation words are not needed once applied.
    freeBlock(theImage.relocations, BlockKind::heap);
    // Bound and relocated: from here on only deferred binding writes into the
    // code, through an ImageCodeWriteWindow.
    protectImageCode(theImage);
    entry();
    return true;
}

}  // namespace rt
