// Crash-test worker: opens the database and runs the seeded transactions from
// the one after the last committed, forever, noting in the side file "P t"
// before transaction t ends and "C t" once it has (each line flushed). The
// driver kills it at random points.
//
// usage: database_crash_worker DATABASE SIDE_FILE SEED READY_EVENT_NAME
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash_check.h"

namespace {

void note(HANDLE side, char kind, uint32_t t) {
    char line[32];
    int n = std::snprintf(line, sizeof line, "%c %u\n", kind, t);
    DWORD written;
    WriteFile(side, line, DWORD(n), &written, nullptr);
    FlushFileBuffers(side);
}

uint32_t lastCommitted(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    char kind;
    unsigned t, last = 0;
    while (std::fscanf(f, " %c %u", &kind, &t) == 2)
        if (kind == 'C') last = t;
    std::fclose(f);
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const uint32_t seed = uint32_t(std::strtoul(argv[3], nullptr, 10));
    uint32_t t = lastCommitted(argv[2]);
    rt::db::DatabaseEngine db;
    if (!db.open(argv[1])) return 3;
    HANDLE side = CreateFileA(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (side == INVALID_HANDLE_VALUE) return 4;
    if (HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4])) SetEvent(ready);
    for (;;) {
        ++t;
        crash::Transaction x = crash::transaction(seed, t);
        for (const auto& op : x.operations) crash::perform(db, op);
        note(side, 'P', t);
        if (x.rollback ? !db.rollback() : !db.commit()) return 5;
        note(side, 'C', t);
    }
}
