// Several programs on one database file: writers committing random
// transactions, readers checking an invariant every transaction keeps,
// writers killed at random points and started again, a lock held past the
// busy time-out, and two Database objects of one program on one file.
// Afterwards every acknowledged change is in the file, nothing else is, and
// the file passes its integrity check.
//
// database_sharing_server_test.sh runs the writers and readers once more on
// a private PostgreSQL server that a database mapping sends the files to
// (DATABASE_SHARING_SERVER set, the runs shortened by DATABASE_SHARING_RUN_MS):
// every program's transaction is a server transaction, and again nothing
// acknowledged is lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../campaign_seed.h"
#include "database/database_engine.h"
#include "database/integrity_check.h"
#include "shared_database.h"
#include "sharing_model.h"

namespace {

using rt::db::DatabaseEngine;

// Builds a path in the test executable's own folder by keeping the module path up to and including
// its last backslash and appending the name. For example, "C:\t\sharing_test.exe" with "w.exe"
// gives "C:\t\w.exe".
std::string besideMe(const char* name) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// Returns a path in the temp folder that carries this process's id, so parallel test processes get
// different files. The file and its "-journal" companion are deleted first, so a test never starts
// on a database or journal left by an earlier run.
std::string scratch(const std::string& name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "dbshare_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
    return path;
}

// The shared database's file: on the server, the name the mapping gives.
std::string databasePath(const std::string& name) {
    // Off the server this is the per-process scratch path. On the server the bare temp-folder name
    // is returned instead: it has no process id and no file is deleted.
    if (!sharing::onServer()) return scratch(name);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder + name;
}

// One started worker process and the file its output goes to. finish empties it again.
struct Child {
    PROCESS_INFORMATION pi = {};
    HANDLE output = nullptr;
    std::string outputPath;
};

// Launches database_sharing_worker.exe from beside the test, with both standard output and
// standard error going to outputPath. The output handle is created inheritable and CreateProcessA
// is told to inherit handles, which is how the child gets it. If the start fails, the test records
// a non-fatal failure and the Child keeps null process handles, for which finish reports 99.
Child start(const std::string& arguments, const std::string& outputPath) {
    Child c;
    c.outputPath = outputPath;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // OPEN_ALWAYS with FILE_APPEND_DATA makes a writer restarted on the same .out path add to the
    // file instead of truncating it, so the output of every run of it is kept.
    c.output = CreateFileA(outputPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = c.output;
    std::string line = "\"" + besideMe("database_sharing_worker.exe") + "\" " + arguments;
    // The command line is the quoted executable path followed by the arguments exactly as given.
    // Callers quote the paths themselves.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &c.pi))
        ADD_FAILURE() << "cannot start " << line;
    return c;
}

// Waits up to 120 s and then terminates the child with code 98. A Child that never started yields
// 99. All handles are closed and the Child is reset, so calling finish twice returns 99 the second
// time and touches nothing.
DWORD finish(Child& c) {
    DWORD code = 99;
    if (c.pi.hProcess) {
        if (WaitForSingleObject(c.pi.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(c.pi.hProcess, 98);
        GetExitCodeProcess(c.pi.hProcess, &code);
        CloseHandle(c.pi.hProcess);
        CloseHandle(c.pi.hThread);
    }
    if (c.output) CloseHandle(c.output);
    // Resetting clears pi.hProcess, so a later TerminateProcess or finish on this Child acts on a
    // null handle and not on a closed one.
    c = Child{};
    return code;
}

// Reads the whole file in binary, 4 KB at a time. A file that cannot be opened gives an empty
// string.
std::string contents(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
        std::fclose(f);
    }
    return s;
}

// Creates the shared file with the rows table and the progress table, and gives every possible
// worker a progress row with n 0, all in one commit. The ASSERTs return only from this function,
// which is why every caller checks HasFatalFailure afterwards.
void createDatabase(const std::string& path) {
    sharing::SharedDatabase db;
    ASSERT_TRUE(db.open(path, true)) << db.lastErrorMessage();
    ASSERT_TRUE(db.execute(sharing::kCreateRows)) << db.lastErrorMessage();
    ASSERT_TRUE(db.execute(sharing::kCreateProgress));
    // A writer's final statement updates its progress row by worker number, so the row has to
    // exist beforehand for every index up to kMaxWorkers.
    for (int w = 0; w < sharing::kMaxWorkers; ++w)
        ASSERT_TRUE(db.execute("insert into progress (w, n) values (" + std::to_string(w) + ", 0)"));
    ASSERT_TRUE(db.commit());
    // commit can succeed and still leave an error code, so both are checked.
    ASSERT_EQ(db.lastErrorCode(), 0);
}

// How long the writers and readers run, in milliseconds.
DWORD runMilliseconds() {
    // An unset or empty variable gives 8000 ms. Text that is not a number gives 0 through strtoul,
    // so the children's loops end at once.
    const char* ms = std::getenv("DATABASE_SHARING_RUN_MS");
    return ms && *ms ? DWORD(std::strtoul(ms, nullptr, 10)) : 8000;
}

// The file holds exactly what each writer's log acknowledged (the one
// transaction a kill may have cut short landed whole or not at all).
void expectAcknowledged(const std::string& path, const std::vector<std::string>& logs) {
    // Checks integrity, reads all of t into a map keyed by k, and then rebuilds each writer's
    // expected rows and tables from its log. That writer's key range in the file must match them
    // exactly: no row missing, no row extra, and no value differing.
    sharing::SharedDatabase db;
    ASSERT_TRUE(db.open(path));
    std::string problem;
    // The integrity check runs only when db.file() gives a file.
    if (db.file()) EXPECT_TRUE(rt::db::checkIntegrity(*db.file(), &problem)) << problem;
    // Key to ((v, mate), body). The map is ordered, so each writer's key range can be scanned with
    // lower_bound.
    std::map<int, std::pair<sharing::Row, std::string>> rows;
    {
        sharing::Rows read;
        ASSERT_TRUE(db.select("select k, v, mate, body from t", read)) << db.lastErrorMessage();
        for (const auto& r : read) rows[r[0].integer] = {{r[1].integer, r[2].integer}, r[3].text};
    }
    std::set<std::string> tables;
    for (const auto& name : db.tableNames()) tables.insert(name);
    for (int w = 0; w < int(logs.size()); ++w) {
        sharing::Log log = sharing::readLog(logs[w]);
        sharing::Owned expected = log.acknowledged;
        // The log's unfinished transaction is settled from the progress row. The writer sets n to
        // the transaction number in that same transaction, so n equal to inFlight means all of its
        // operations landed. For example, with an in-flight "P 12 ...": n = 12 applies its ops to
        // the model, and n = 11 leaves them out.
        if (log.inFlight) {
            sharing::Rows n;
            ASSERT_TRUE(db.select("select n from progress where w = " + std::to_string(w), n) && !n.empty());
            if (n[0][0].integer == log.inFlight)
                for (const auto& op : log.inFlightOps) sharing::apply(expected, op);
        }
        // The worker numbers its keys from w*1000000 + 1. For writer 2 that is keys 2000001
        // through 2999999.
        const int base = w * 1000000;
        size_t present = 0;
        // Every row in this writer's range must be in the model with the same v, mate and body.
        // present counts them, so the size comparison below catches acknowledged rows that are
        // missing.
        for (auto it = rows.lower_bound(base); it != rows.end() && it->first < base + 1000000; ++it, ++present) {
            auto want = expected.rows.find(it->first);
            ASSERT_NE(want, expected.rows.end()) << "writer " << w << ": row " << it->first << " was never acknowledged";
            EXPECT_EQ(it->second.first.v, want->second.v) << "writer " << w << ": row " << it->first;
            EXPECT_EQ(it->second.first.mate, want->second.mate) << "writer " << w << ": row " << it->first;
            EXPECT_TRUE(it->second.second == sharing::body(it->first, want->second.v))
                << "writer " << w << ": long text of row " << it->first;
        }
        // Because every present row matched a model row, an equal count means the sets are
        // identical.
        EXPECT_EQ(present, expected.rows.size()) << "writer " << w << ": acknowledged rows are missing";
        // Tables whose names start with "w<w>_" belong to this writer. Every such table in the
        // file must be acknowledged, and every acknowledged table must exist.
        const std::string prefix = "w" + std::to_string(w) + "_";
        for (const auto& name : expected.tables) EXPECT_TRUE(tables.count(name)) << "table " << name << " is missing";
        for (const auto& name : tables)
            if (name.compare(0, prefix.size(), prefix) == 0)
                EXPECT_TRUE(expected.tables.count(name)) << "table " << name << " was never acknowledged";
    }
}

// Four writers, seeded seed+w so each makes different choices, and two readers run on one file for
// the same time. Each child must exit 0, its output is echoed, and the file is then compared with
// the writers' logs.
TEST(DatabaseSharing, WritersAndReadersOnOneFileLoseNothing) {
    const unsigned seed = testseed::campaignSeed("DATABASE_SHARING_SEED", "database sharing");
    const std::string path = databasePath("together.db");
    createDatabase(path);
    // createDatabase's fatal failures only return from that function, so the test stops here on
    // its own.
    if (HasFatalFailure()) return;
    constexpr int kWriters = 4, kReaders = 2;
    const std::string kRunMs = std::to_string(runMilliseconds());
    std::vector<std::string> logs;
    std::vector<Child> children;
    // The arguments match the worker's "writer DATABASE LOG WORKER SEED MILLISECONDS" form, with
    // the paths quoted.
    for (int w = 0; w < kWriters; ++w) {
        logs.push_back(scratch("writer" + std::to_string(w) + ".log"));
        children.push_back(start("writer \"" + path + "\" \"" + logs.back() + "\" " + std::to_string(w) + " " +
                                     std::to_string(seed + w) + " " + kRunMs,
                                 scratch("writer" + std::to_string(w) + ".out")));
    }
    // Readers take only the path and the run time. A reader's exit code 1 means it saw unbalanced
    // pairs or a wrong text.
    for (int r = 0; r < kReaders; ++r)
        children.push_back(start("reader \"" + path + "\" " + kRunMs, scratch("reader" + std::to_string(r) + ".out")));
    // The output path is copied before finish, because finish resets the Child and with it
    // outputPath.
    for (auto& c : children) {
        std::string out = c.outputPath;
        EXPECT_EQ(finish(c), 0u) << contents(out);
        std::printf("%s", contents(out).c_str());
    }
    expectAcknowledged(path, logs);
}

// One generator seeded from the campaign seed chooses both the pauses and the victims, so a seed
// repeats the same kill schedule, though not the same kill points inside the writers.
TEST(DatabaseSharing, KilledWritersLoseNothingAcknowledged) {
    const unsigned seed = testseed::campaignSeed("DATABASE_SHARING_SEED", "database sharing kills");
    std::mt19937 rng(seed);
    const std::string path = databasePath("killed.db");
    createDatabase(path);
    if (HasFatalFailure()) return;
    constexpr int kWriters = 4;
    std::vector<std::string> logs;
    std::vector<Child> writers;
    // Starts writer w on its fixed log with the same seed each time. A restarted writer reads the
    // log its earlier runs wrote.
    auto startWriter = [&](int w, DWORD ms) {
        return start("writer \"" + path + "\" \"" + logs[w] + "\" " + std::to_string(w) + " " +
                         std::to_string(seed + w) + " " + std::to_string(ms),
                     scratch("killed" + std::to_string(w) + ".out"));
    };
    for (int w = 0; w < kWriters; ++w) {
        logs.push_back(scratch("killed" + std::to_string(w) + ".log"));
        // Writers are given 60 s so that, during the kill loop, they end by being killed rather
        // than by their own clocks.
        writers.push_back(startWriter(w, 60000));
    }
    // The reader runs one second longer than the kill loop, so it keeps reading across every
    // restart.
    Child readerChild = start("reader \"" + path + "\" " + std::to_string(runMilliseconds() + 1000), scratch("killreader.out"));
    int kills = 0;
    // The unsigned subtraction of tick counts gives the right elapsed time even when GetTickCount
    // wraps around.
    for (DWORD begun = GetTickCount(); GetTickCount() - begun < runMilliseconds();) {
        // Pauses of 50 to 449 ms, then a random writer out of the four.
        Sleep(50 + rng() % 400);
        const int w = int(rng() % kWriters);
        TerminateProcess(writers[w].pi.hProcess, 77);
        // The killed process must be gone before the new one starts, so that the restart reads a
        // log no one is still appending to.
        WaitForSingleObject(writers[w].pi.hProcess, 10000);
        finish(writers[w]);
        writers[w] = startWriter(w, 60000);
        ++kills;
    }
    // The survivors stop where they are too; the later opener settles it all.
    for (auto& c : writers) {
        // Whatever each survivor had in flight is settled by expectAcknowledged through the
        // progress table, in the same way a restart would settle it.
        TerminateProcess(c.pi.hProcess, 77);
        finish(c);
    }
    // Copied before finish resets the Child.
    std::string readerOutput = readerChild.outputPath;
    EXPECT_EQ(finish(readerChild), 0u) << contents(readerOutput);
    std::printf("%d kills; %s", kills, contents(readerOutput).c_str());
    expectAcknowledged(path, logs);
}

// Sets the busy time-out of this process for the scope.
class BusyTimeout {
public:
    // start passes no environment of its own, so children launched inside this scope, such as the
    // holder, inherit the value too. The destructor removes the variable for this process.
    explicit BusyTimeout(const char* ms) { SetEnvironmentVariableA("RUNTIME_DATABASE_BUSY_MS", ms); }
    ~BusyTimeout() { SetEnvironmentVariableA("RUNTIME_DATABASE_BUSY_MS", nullptr); }
};

// Counts the rows a select of k returns. A failed select, which gives no cursor, counts as 0.
int count(DatabaseEngine& db, const char* table) {
    rt::db::SqlError e;
    auto c = db.select(std::string("select k from ") + table, &e);
    int n = 0;
    while (c && c->next()) ++n;
    return n;
}

TEST(DatabaseSharing, ALockHeldPastTheTimeOutIsBusyAndARetrySucceeds) {
    // The file's own locking is tested, so this test is skipped when the file is on the server.
    if (sharing::onServer()) GTEST_SKIP() << "the file's own locking";
    BusyTimeout timeout("300");
    const std::string path = scratch("held.db");
    createDatabase(path);
    if (HasFatalFailure()) return;
    // The process id in the event names keeps parallel runs of this test from sharing events. The
    // holder opens both events by these names.
    const std::string ready = "dbshare_ready_" + std::to_string(GetCurrentProcessId());
    const std::string go = "dbshare_go_" + std::to_string(GetCurrentProcessId());
    // Manual-reset events created unset: once set, an event stays set for whoever waits on it.
    HANDLE readyEvent = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    HANDLE goEvent = CreateEventA(nullptr, TRUE, FALSE, go.c_str());
    Child holder = start("holder \"" + path + "\" " + ready + " " + go, scratch("holder.out"));
    // When ready is set, the holder has an uncommitted insert open, so it holds the write lock.
    ASSERT_EQ(WaitForSingleObject(readyEvent, 30000), WAIT_OBJECT_0);

    DatabaseEngine db;
    ASSERT_TRUE(db.open(path));
    const DWORD before = GetTickCount();
    // This insert has to wait out the 300 ms time-out and then fail as busy. The 250 ms lower
    // bound leaves a margin under 300 for the tick counter's coarseness.
    db.execute("insert into t (k, v, mate) values (1, 0, 1)");
    const DWORD waited = GetTickCount() - before;
    EXPECT_EQ(db.lastErrorCode(), rt::db::kErrBusy);
    EXPECT_EQ(db.lastErrorMessage(), "The database is locked by another program");
    EXPECT_GE(waited, 250u);
    // The other program's uncommitted row is not seen; reading still works.
    EXPECT_EQ(count(db, "t"), 0);

    // After go the holder commits its row k 7500000. Its exit code 0 confirms that the commit
    // succeeded.
    SetEvent(goEvent);
    EXPECT_EQ(finish(holder), 0u);
    // The busy code from the first attempt is cleared, so the check after the retry sees only the
    // retry's own result.
    db.clearLastError();
    ASSERT_FALSE(db.execute("insert into t (k, v, mate) values (1, 0, 1)"));
    EXPECT_EQ(db.lastErrorCode(), 0) << db.lastErrorMessage();
    EXPECT_TRUE(db.commit());
    // Two rows: the holder's k 7500000 and this process's k 1.
    EXPECT_EQ(count(db, "t"), 2);
    CloseHandle(readyEvent);
    CloseHandle(goEvent);
}

TEST(DatabaseSharing, TwoDatabasesOfOneProgramOnOneFile) {
    if (sharing::onServer()) GTEST_SKIP() << "the file's own locking";
    BusyTimeout timeout("200");
    const std::string path = scratch("twice.db");
    createDatabase(path);
    if (HasFatalFailure()) return;
    // Two engines in one process on one file, each with its own transactions and locks, with a 200
    // ms time-out.
    DatabaseEngine a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));

    // What one commits the other sees, tables included.
    ASSERT_FALSE(a.execute("insert into t (k, v, mate) values (1, 5, 2)"));
    ASSERT_FALSE(a.execute("insert into t (k, v, mate) values (2, -5, 1)"));
    // a's rows are uncommitted, so b sees none of them.
    EXPECT_EQ(count(b, "t"), 0);
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(count(b, "t"), 2);
    ASSERT_FALSE(b.execute("create table extra (k integer)"));
    ASSERT_FALSE(b.execute("insert into extra (k) values (9)"));
    ASSERT_TRUE(b.commit());
    // A table that b created and committed is visible to a, together with its row.
    EXPECT_EQ(count(a, "extra"), 1);

    // While one writes, the other's write waits and then is refused.
    ASSERT_FALSE(a.execute("insert into t (k, v, mate) values (3, 0, 3)"));
    // a still holds an open write with k 3, so b's insert waits the 200 ms and then fails as busy.
    b.clearLastError();
    b.execute("insert into t (k, v, mate) values (4, 0, 4)");
    EXPECT_EQ(b.lastErrorCode(), rt::db::kErrBusy);
    ASSERT_TRUE(a.commit());
    b.clearLastError();
    // Once a has committed, the same insert succeeds, and b's transaction now holds k 4.
    ASSERT_FALSE(b.execute("insert into t (k, v, mate) values (4, 0, 4)"));
    EXPECT_EQ(b.lastErrorCode(), 0);

    // A commit waits for a reader in the middle of its rows, and is refused
    // while the reader stays; the transaction is kept and commits later.
    {
        // The cursor a holds in the middle of its rows keeps a read open. b's commit is refused
        // while it lasts, but b's transaction is not lost.
        rt::db::SqlError e;
        auto rows = a.select("select k from t", &e);
        ASSERT_TRUE(rows && rows->next());
        b.clearLastError();
        EXPECT_FALSE(b.commit());
        EXPECT_EQ(b.lastErrorCode(), rt::db::kErrBusy);
        // Draining the cursor ends a's read. The cursor itself is destroyed at the end of the
        // block.
        while (rows->next()) {
        }
    }
    // The kept transaction commits now, giving keys 1, 2, 3 and 4, which are the 4 rows a then
    // counts.
    EXPECT_TRUE(b.commit()) << b.lastErrorMessage();
    EXPECT_EQ(count(a, "t"), 4);

    // A rollback leaves the file as it was for the other.
    ASSERT_FALSE(b.execute("delete from t where k = 1"));
    // Both engines still count 4, so the delete of k 1 left no trace.
    ASSERT_TRUE(b.rollback());
    EXPECT_EQ(count(a, "t"), 4);
    EXPECT_EQ(count(b, "t"), 4);
}

}  // namespace
