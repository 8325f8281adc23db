/*
 * Asks VirtualQuery whether pointers from a plug-in lead to committed memory with the wanted
 * protection, so that a bad definition record is refused instead of read. regionAllows walks a
 * range one region at a time and underlies the readable, writable-word and module-data checks.
 * isPluginCode looks only at the single region that holds the address. readPluginText and
 * isReadableArray build on isReadable to limit names and arrays before any byte of them is read.
 */
#include "plugins/plugin_memory.h"

#include <windows.h>

namespace rt::plugins {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// module null: any owner; otherwise every region must belong to that image.
bool regionAllows(const void* address, size_t length, DWORD wanted, HMODULE module = nullptr) {
    if (!address) return false;
    auto at = reinterpret_cast<uintptr_t>(address);
    if (length == 0) return true;
    // A range whose end wraps past the top of the address space is refused rather than checked.
    if (at + length < at) return false;
    const uintptr_t end = at + length;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
        // Reserved or free pages, pages without any wanted bit, and guard pages, which fault on
        // first touch, all fail.
        if (info.State != MEM_COMMIT || (info.Protect & wanted) == 0 || (info.Protect & PAGE_GUARD)) return false;
        if (module && (info.Type != MEM_IMAGE || info.AllocationBase != module)) return false;
        uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        // A region that does not advance the cursor would loop forever, so it is refused.
        if (regionEnd <= at) return false;
        at = regionEnd;
    }
    return true;
}

}  // namespace

bool isReadable(const void* address, size_t length) { return regionAllows(address, length, kReadable); }

bool isWritableWord(const void* address) { return regionAllows(address, 4, kWritable); }

const void* moduleOf(const void* address) {
    MEMORY_BASIC_INFORMATION info;
    return VirtualQuery(address, &info, sizeof info) ? info.AllocationBase : nullptr;
}

bool isPluginCode(HMODULE plugin, const void* address) {
    MEMORY_BASIC_INFORMATION info;
    if (!address || VirtualQuery(address, &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE || !(info.Protect & kExecutable) ||
        (info.Protect & PAGE_GUARD))
        return false;
    // Computed once: the image holding this function, which is the runtime's own, whose entry
    // points plug-ins receive through the resolver.
    static const void* const runtimeModule = moduleOf(reinterpret_cast<const void*>(&isPluginCode));
    return !plugin || info.AllocationBase == plugin || info.AllocationBase == runtimeModule;
}

bool isModuleData(HMODULE module, const void* address, size_t length) {
    return module && regionAllows(address, length, kWritable, module);
}

bool readPluginText(const char* text, std::string_view& out) {
    if (!text) return false;
    // Page by page, so a name that ends just before an unreadable page is fine.
    size_t length = 0;
    auto at = reinterpret_cast<uintptr_t>(text);
    while (length <= kLongestPluginText) {
        // Bytes left on the current page. At an address ending in 0xFF0 that is 4096 - 4080 = 16,
        // so each page is checked once before its bytes are scanned.
        size_t toPageEnd = 4096 - ((at + length) & 4095);
        if (!isReadable(text + length, toPageEnd)) return false;
        for (size_t i = 0; i < toPageEnd; ++i, ++length) {
            if (text[length] == '\0') {
                // A terminator found past the limit on the last checked page still counts as too
                // long.
                if (length > kLongestPluginText) return false;
                out = std::string_view(text, length);
                return true;
            }
        }
    }
    return false;
}

bool isReadableArray(const void* array, int32_t count, size_t size) {
    if (count == 0) return true;
    // With count at most 4096, the product count * size cannot overflow for record-sized sizes.
    if (count < 0 || count > kMostDefinitions) return false;
    return isReadable(array, static_cast<size_t>(count) * size);
}

}  // namespace rt::plugins
