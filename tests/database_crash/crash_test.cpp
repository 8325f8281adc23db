// Crash safety: the worker is killed (TerminateProcess) at random points while
// it inserts, updates, deletes, splits pages, adds columns, sorts through
// temporary runs and commits or rolls back; after
// every kill the database, reopened, must hold exactly the last committed
// state (either side of a commit the kill interrupted) and be consistent.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "crash_check.h"
#include "database/database_engine.h"
#include "database/integrity_check.h"

namespace {

// Returns the path of the named file in the running executable's folder; find_last_of keeps the
// trailing backslash, and if there is none, npos + 1 wraps to 0 and the bare name comes back.
std::string besideMe(const char* name) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// The last line of the side file; the default 'C' 0 stands for the freshly created database with
// no transaction run yet.
struct Marks {
    char kind = 'C';
    uint32_t t = 0;
};

// Keeps the last pair that parses, so a file holding "P 6", "C 6", "P 7" gives {'P', 7}; a file
// that cannot be opened gives {'C', 0}.
Marks lastMark(const std::string& path) {
    Marks m;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return m;
    char kind;
    unsigned t;
    while (std::fscanf(f, " %c %u", &kind, &t) == 2) m = {kind, t};
    std::fclose(f);
    return m;
}

// Replaces the whole side file with one "C t" line, so the next worker resumes after t and the
// file does not grow across kills.
void writeMark(const std::string& path, uint32_t t) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "C %u\n", t);
    std::fclose(f);
}

TEST(DatabaseCrash, KilledWorkerLeavesTheLastCommittedState) {
    const char* fixed = std::getenv("DATABASE_CRASH_SEED");  // to replay a reported seed
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("database crash seed %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id in the name keeps concurrent runs of the test apart.
    const std::string base = std::string(temp) + "dbcrash_" + std::to_string(GetCurrentProcessId());
    const std::string dbPath = base + ".db", sidePath = base + ".side";
    // A stale journal left beside the path could otherwise be played back into the new file.
    DeleteFileA(dbPath.c_str());
    DeleteFileA((dbPath + "-journal").c_str());
    {
        // The table exists and is committed before any worker starts, so mark 0 matches an empty
        // model.
        rt::db::DatabaseEngine db;
        ASSERT_TRUE(db.create(dbPath));
        ASSERT_FALSE(db.execute(crash::kCreateTable));
        ASSERT_TRUE(db.commit());
    }
    writeMark(sidePath, 0);
    const std::string worker = besideMe("database_crash_worker.exe");
    const std::string eventName = "dbcrash_ready_" + std::to_string(GetCurrentProcessId());
    // Manual reset and initially unset: the worker sets it once it has opened the database, and
    // each round resets it first.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_TRUE(ready);

    // Only moves forward; advanceTo(t) applies transactions modelAt + 1 to t, and marks written by
    // the driver never go below an earlier match.
    crash::Model model;   // the state after modelAt
    uint32_t modelAt = 0;
    auto advanceTo = [&](uint32_t t) {
        while (modelAt < t) crash::apply(crash::transaction(seed, ++modelAt), model);
    };

    const int kKills = 200;
    uint32_t furthest = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        ResetEvent(ready);
        std::string command = "\"" + worker + "\" \"" + dbPath + "\" \"" + sidePath + "\" " + std::to_string(seed) +
                              " " + eventName;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << command;
        // Mostly while it works; now and then during its start and recovery.
        if (rng() % 8 == 0) {
            Sleep(rng() % 60);
        } else {
            HANDLE both[2] = {ready, pi.hProcess};
            // WAIT_OBJECT_0 means the event was set; WAIT_OBJECT_0 + 1 (the worker exited) or
            // WAIT_TIMEOUT after 20 s fail the test.
            DWORD woke = WaitForMultipleObjects(2, both, FALSE, 20000);
            ASSERT_EQ(woke, WAIT_OBJECT_0) << "worker ended or hung before opening (kill " << kill << ")";
            Sleep(rng() % 80);
        }
        // Exit code 9 tells a kill apart from the worker's own return codes 2 to 5 and from an
        // exit that came first.
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        ASSERT_EQ(code, 9u) << "worker failed on its own (kill " << kill << ")";

        Marks mark = lastMark(sidePath);
        // "P 7" means 7 may not have landed, so 6 is certain; "C 7" gives 7.
        uint32_t committed = mark.kind == 'C' ? mark.t : mark.t - 1;
        rt::db::DatabaseEngine db;
        ASSERT_TRUE(db.open(dbPath)) << "kill " << kill;
        crash::Model found;
        std::string why;
        ASSERT_TRUE(crash::readState(db, found, why)) << why << " (kill " << kill << ")";
        advanceTo(committed);
        uint32_t matched = committed;
        // A mismatch is allowed only when the worker died between noting "P t" and "C t"; then the
        // file must hold exactly the state after t.
        if (found != model) {
            // Killed between "P t" and "C t": the commit may or may not have landed.
            ASSERT_EQ(mark.kind, 'P') << crash::describe(model, found) << " after transaction " << committed << " (kill " << kill << ")";
            advanceTo(mark.t);
            ASSERT_TRUE(found == model) << crash::describe(model, found) << " at transaction " << mark.t << " (kill " << kill << ")";
            matched = mark.t;
        }
        ASSERT_TRUE(rt::db::checkIntegrity(db, &why)) << why << " (kill " << kill << ")";
        db.close();
        // Records the state actually found, so a commit that landed with only "P t" noted counts
        // as committed from here on.
        writeMark(sidePath, matched);
        furthest = matched;
    }
    std::printf("%d kills, %u transactions reached, %zu rows\n", kKills, furthest, model.rows.size());
    CloseHandle(ready);
    DeleteFileA(dbPath.c_str());
    DeleteFileA(sidePath.c_str());
}

}  // namespace
