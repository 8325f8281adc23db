// See open_database_files.h.
#include "database/open_database_files.h"

#include <windows.h>

#include <cstring>

namespace rt {
namespace {

struct OpenFile {
    void* volatile owner;  // null: a free entry
    char path[kDatabasePathLimit];
};
OpenFile files[kOpenDatabaseFileLimit];

}  // namespace

void noteDatabaseFileOpened(const void* owner, const char* path) {
    noteDatabaseFileClosed(owner);
    void* const self = const_cast<void*>(owner);
    for (OpenFile& f : files) {
        if (f.owner) continue;
        // Claimed first, then filled: a reader after a fault sees at worst a
        // path cut short, always ended by a zero.
        if (InterlockedCompareExchangePointer(&f.owner, self, nullptr) != nullptr) continue;
        f.path[0] = 0;
        char full[kDatabasePathLimit];
        const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
        std::strncpy(f.path, n && n < sizeof full ? full : path, sizeof f.path - 1);
        f.path[sizeof f.path - 1] = 0;
        return;
    }
}

void noteDatabaseFileClosed(const void* owner) {
    for (OpenFile& f : files)
        if (f.owner == owner) InterlockedExchangePointer(&f.owner, nullptr);
}

int openDatabaseFiles(char (*paths)[kDatabasePathLimit], int max) {
    int n = 0;
    for (const OpenFile& f : files) {
        if (!f.owner || n >= max) continue;
        std::memcpy(paths[n], f.path, kDatabasePathLimit);
        paths[n][kDatabasePathLimit - 1] = 0;
        ++n;
    }
    return n;
}

}  // namespace rt
