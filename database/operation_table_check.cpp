/*
 * Checks plug-in memory before the runtime uses it, by asking VirtualQuery whether every byte of a
 * range lies in committed, unguarded pages with the wanted protection. check() confirms that a
 * table's words can be read, that its format word matches, and that each word the runtime calls
 * points into executable memory. Tables that passed are remembered with their contents, under a
 * mutex. moduleNameOf and looksLikeObject use the same kind of probing to name a module and to
 * test an object pointer without touching unreadable memory.
 */
#include "database/operation_table_check.h"

#include <windows.h>

#include <mutex>
#include <algorithm>
#include <map>
#include <vector>

#include "object/class_record.h"
#include "object/object.h"

namespace rt::db {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool regionAllows(const void* address, size_t length, DWORD wanted) {
    if (!address) return false;
    auto at = reinterpret_cast<uintptr_t>(address);
    // A range whose end wraps past the top of the address space is refused.
    if (at + length < at) return false;
    // A zero length is probed as one byte.
    const uintptr_t end = at + (length ? length : 1);
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
        // Goes region by region: a range crossing a region boundary needs both regions committed,
        // unguarded and carrying a wanted protection bit.
        if (info.State != MEM_COMMIT || (info.Protect & wanted) == 0 || (info.Protect & PAGE_GUARD)) return false;
        uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        // Stops if the reported region would not move the walk forward.
        if (regionEnd <= at) return false;
        at = regionEnd;
    }
    return true;
}

// Words the runtime never calls through: the runtime-owned word and the unused ones.
bool skipped(int word, bool engine) {
    // Words 0 and 1 are never checked as operations.
    if (word <= 1) return true;
    return engine ? word == kEngUnused12 : (word == kCurUnused5 || word == kCurUnused10);
}

std::string check(OperationTable table, int words, bool engine) {
    static std::mutex lock;
    // Tables checked before, with the words they held then (a table on a
    // plug-in's stack may be another table the next time).
    static std::map<OperationTable, std::vector<void*>> sound;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto known = sound.find(table);
        // A remembered table is trusted only if its words still equal those stored, so a reused
        // address with new contents is checked again. The lock is released during the check, so
        // two threads may check the same table at once.
        if (known != sound.end() && std::equal(known->second.begin(), known->second.end(), table)) return {};
    }
    // Readability is confirmed before any word, including the format word, is read.
    if (!regionAllows(table, sizeof(void*) * size_t(words), kReadable))
        return "its " + std::to_string(words) + " words cannot be read";
    auto format = reinterpret_cast<uintptr_t>(table[kEngFormat]);
    if (format != kOperationTableFormat)
        return "format word " + std::to_string(format) + ", expected " + std::to_string(kOperationTableFormat);
    for (int w = 0; w < words; ++w) {
        // Null words are not probed.
        if (skipped(w, engine) || !table[w]) continue;
        if (!regionAllows(table[w], 1, kExecutable))
            return "word " + std::to_string(w) + " is not an operation (the table is shorter than " +
                   std::to_string(words) + " words or damaged)";
    }
    std::lock_guard<std::mutex> hold(lock);
    // Stores the words the table held when it passed, for the comparison above.
    sound[table].assign(table, table + words);
    return {};
}

}  // namespace

std::string checkEngineTable(OperationTable table) { return check(table, kEngineWords, true); }
std::string checkCursorTable(OperationTable table) { return check(table, kCursorWords, false); }

std::string moduleNameOf(const void* address) {
    HMODULE module = nullptr;
    char path[MAX_PATH];
    // The reference count is left unchanged, so the handle needs no release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module) ||
        !GetModuleFileNameA(module, path, sizeof path))
        return "an unknown module";
    std::string s(path);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool looksLikeObject(const void* p) {
    // The object's memory must be readable before its class pointer is read, and the class record
    // must be readable before its header is compared.
    if (!regionAllows(p, sizeof(ObjectInstance), kReadable)) return false;
    const ClassRecord* cls = static_cast<const ObjectInstance*>(p)->cls;
    return regionAllows(cls, sizeof(ClassRecord), kReadable) && cls->header == kClassRecordHeader &&
           static_cast<const ObjectInstance*>(p)->refCount > 0;
}

}  // namespace rt::db
