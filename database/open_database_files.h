// The database files this process has open, by path, for a crash report.
// Fixed storage and no locks: the list is read after a fault, when the
// thread that changes it may have stopped anywhere.
#pragma once

#include <cstddef>

namespace rt {

constexpr int kOpenDatabaseFileLimit = 32;
constexpr size_t kDatabasePathLimit = 260;

// The owner (a page store) opened the file at path; forgotten on close.
// Beyond kOpenDatabaseFileLimit files the rest go unlisted.
void noteDatabaseFileOpened(const void* owner, const char* path);
void noteDatabaseFileClosed(const void* owner);
// Copies up to max paths; returns how many.
int openDatabaseFiles(char (*paths)[kDatabasePathLimit], int max);

}  // namespace rt
